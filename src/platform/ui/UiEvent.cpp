/*
 * Runs the data bindings of a raised event. A BindingCall takes the buffers of the current nesting
 * depth, the raiser fills its payload, Run calls a copy of the bindings, and the destructor gives
 * the depth back. The depth counter is shared by all events, so calls must end in reverse order of
 * their start.
 */
#include "platform/ui/UiEvent.h"

#include <deque>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"

namespace ui_detail {

struct BindingCall::Buffers {
    std::vector<MethodBinding> calls;  // the bindings as the raise began
    MethodBinding withPayload;
    Value payload;
};

namespace {
struct Depths {
    std::deque<BindingCall::Buffers*> levels;  // never freed: raises may happen during exit
    size_t depth = 0;
};
Depths& Stack() {
    static Depths* d = new Depths();
    return *d;
}
}  // namespace

// A raise inside a handler of the first raise takes level 1 while level 0 stays in use; a new
// level is made only when nesting goes deeper than before.
BindingCall::BindingCall() {
    Depths& d = Stack();
    if (d.depth == d.levels.size()) d.levels.push_back(new Buffers());
    buffers_ = d.levels[d.depth++];
}

BindingCall::~BindingCall() { --Stack().depth; }

Value& BindingCall::Payload() { return buffers_->payload; }

void SetPayload(Value& out, const PointerEventData& e) {
    // The buffer may hold null from an earlier raise without arguments; once it is a pair, the
    // numbers are overwritten in place.
    if (!out.IsArray() || out.Size() != 2) out = Value::MakeArray({Value(0.0), Value(0.0)});
    out.AsArray()[0] = Value(e.position.x);
    out.AsArray()[1] = Value(e.position.y);
}

void BindingCall::Run(const std::vector<MethodBinding>& bindings, const Component* source, const char* eventName) {
    // A handler may rebuild the list it was called from (a popup rebinding its button).
    // Assigning over the last raise's copy reuses its strings.
    std::vector<MethodBinding>& calls = buffers_->calls;
    calls.resize(bindings.size());
    std::copy(bindings.begin(), bindings.end(), calls.begin());
    const Value& payload = buffers_->payload;
    for (const MethodBinding& b : calls) {
        Component* target = b.target.Get();
        if (!target) {
            Log::Error("ui: '" + (source ? source->gameObject()->Path() : std::string("?")) + "' " +
                       eventName + " binding to \"" + b.method + "\" has no target any more; skipped");
            continue;
        }
        // A binding's own argument wins over the payload, and a null payload means the event
        // carries none.
        if (!payload.IsNull() && b.argument.IsNull()) {
            Component* owner = target->GetTypeInfo().FindMethod(b.method) ? target
                                                                   : FindMethodOwner(target->gameObject(), b.method);
            const MethodInfo* m = owner ? owner->GetTypeInfo().FindMethod(b.method) : nullptr;
            if (m && m->arg == MethodInfo::Arg::Value) {
                MethodBinding& withPayload = buffers_->withPayload;
                // Filled in on a copy, which nested raises cannot overwrite because they use
                // another level's buffers.
                withPayload = b;
                withPayload.argument = payload;
                withPayload.Call();
                continue;
            }
        }
        b.Call();
    }
}

}  // namespace ui_detail
