#pragma once
// A widget's event: methods bound in level data plus listeners added by code, raised
// together (data bindings first, in their listed order).
//
//   "onClick": [{"target": {"ref": "shop"}, "method": "Open"}]
//   "pointerDown": {"target": {"ref": "player"}, "method": "TouchDown"}
//
// Data is a list of bindings, or one binding. A binding that names an "argument" passes
// it; one without passes the pointer position as [x, y] in pixels to methods that take a
// Value, and nothing to others. Code listens with
//   button->onClick.AddListener(Delegate<>(this, &Shop::Open));
//   surface->pointerDown.AddListener(Delegate<const PointerEventData&>(this, &Joystick::Down));
#include <string>
#include <vector>

#include "platform/core/Event.h"
#include "platform/data/Reflection.h"
#include "platform/ui/IPointerHandler.h"

namespace ui_detail {
// What a data binding without its own argument receives for these event arguments,
// written into `out` (whose storage is reused).
inline void SetPayload(Value& out) { out = Value(); }
void SetPayload(Value& out, const PointerEventData& e);

// One raise of an event's bindings. Raises nest (a handler may click another button);
// each depth keeps its buffers from raise to raise, so a drag raised every frame
// allocates nothing once warm.
class BindingCall {
public:
    BindingCall();
    ~BindingCall();
    BindingCall(const BindingCall&) = delete;
    BindingCall& operator=(const BindingCall&) = delete;
    Value& Payload();
    // Calls every binding; a binding whose target is gone logs one error naming `source`.
    void Run(const std::vector<MethodBinding>& bindings, const Component* source, const char* eventName);

    struct Buffers;

private:
    Buffers* buffers_;
};
}  // namespace ui_detail

template <class... Args>
class UiEvent {
public:
    std::vector<MethodBinding> bindings;  ///< from level data (copied by Instantiate)
    Event<Args...> listeners;             ///< from code (not copied)

    void AddListener(const Delegate<Args...>& d) { listeners.Add(d); }
    void RemoveListener(const Delegate<Args...>& d) { listeners.Remove(d); }
    void RemoveAllListeners() { listeners.Clear(); }
    /// Bindings plus live listeners.
    size_t Count() const { return bindings.size() + listeners.Count(); }

    /// `source` and `name` only label error lines.
    void Invoke(const Component* source, const char* name, Args... args) const {
        if (!bindings.empty()) {
            ui_detail::BindingCall call;
            ui_detail::SetPayload(call.Payload(), args...);
            call.Run(bindings, source, name);
        }
        listeners.Raise(args...);
    }
};

template <class... Args>
struct FieldTraits<UiEvent<Args...>> {
    using List = FieldTraits<std::vector<MethodBinding>>;
    static const char* Expected() { return "a list of bindings [{\"target\": link, \"method\": name}]"; }
    static bool Read(UiEvent<Args...>& out, const Value& v, ReadContext& ctx) {
        if (v.IsNull()) {
            out.bindings.clear();
            return true;
        }
        std::vector<MethodBinding> read;
        bool ok;
        if (v.IsObject()) {
            read.resize(1);
            ok = FieldTraits<MethodBinding>::Read(read[0], v, ctx);
        } else {
            ok = List::Read(read, v, ctx);
        }
        if (!ok) return false;
        for (size_t i = 0; i < read.size(); ++i) {
            if (read[i].target) continue;
            const std::string what = "the binding to \"" + read[i].method + "\" needs a \"target\"";
            if (v.IsArray()) {
                ReadContext::Scope s(ctx, i);
                ctx.Problem(what);
            } else {
                ctx.Problem(what);
            }
            ok = false;
        }
        if (ok) out.bindings = std::move(read);
        return ok;
    }
    static void Copy(UiEvent<Args...>& d, const UiEvent<Args...>& s, CloneContext& ctx) {
        List::Copy(d.bindings, s.bindings, ctx);
    }
};
