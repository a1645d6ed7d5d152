#include "platform/ui/UiEvent.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"

namespace ui_detail {

Value BindingPayload(const PointerEventData& e) {
    return Value::MakeArray({Value(e.position.x), Value(e.position.y)});
}

void CallBindings(const std::vector<MethodBinding>& bindings, const Value& payload,
                  const Component* source, const char* eventName) {
    // A handler may rebuild the list it was called from (a popup rebinding its button).
    const std::vector<MethodBinding> calls = bindings;
    for (const MethodBinding& b : calls) {
        Component* target = b.target.Get();
        if (!target) {
            Log::Error("ui: '" + (source ? source->gameObject()->Path() : std::string("?")) + "' " +
                       eventName + " binding to \"" + b.method + "\" has no target any more; skipped");
            continue;
        }
        if (!payload.IsNull() && b.argument.IsNull()) {
            Component* owner = target->GetTypeInfo().FindMethod(b.method) ? target
                                                                   : FindMethodOwner(target->gameObject(), b.method);
            const MethodInfo* m = owner ? owner->GetTypeInfo().FindMethod(b.method) : nullptr;
            if (m && m->arg == MethodInfo::Arg::Value) {
                MethodBinding withPayload = b;
                withPayload.argument = payload;
                withPayload.Call();
                continue;
            }
        }
        b.Call();
    }
}

}  // namespace ui_detail
