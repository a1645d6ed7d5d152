#include "platform/core/Behaviour.h"

#include <algorithm>
#include <vector>

#include "platform/core/DelayedCalls.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/data/Reflection.h"

REGISTER_COMPONENT(Behaviour)
void Behaviour::Reflect(TypeBuilder<Behaviour>&) {}

RoutineHandle Behaviour::StartRoutine(Routine routine) { return Routines::Start(this, std::move(routine)); }

void Behaviour::StopRoutine(RoutineHandle& handle) {
    Routines::Stop(handle);
    handle.Clear();
}

void Behaviour::StopAllRoutines() { Routines::StopAll(this); }

void Behaviour::Invoke(const std::string& method, float delaySeconds) {
    DelayedCalls::Add(this, method, delaySeconds, -1.0f);
}

void Behaviour::InvokeRepeating(const std::string& method, float delaySeconds, float periodSeconds) {
    DelayedCalls::Add(this, method, delaySeconds, std::max(periodSeconds, 0.0f));
}

void Behaviour::CancelInvoke() { DelayedCalls::Cancel(this); }
void Behaviour::CancelInvoke(const std::string& method) { DelayedCalls::Cancel(this, method); }
bool Behaviour::IsInvoking(const std::string& method) const { return DelayedCalls::IsPending(this, method); }
bool Behaviour::IsInvoking() const { return DelayedCalls::IsPending(this); }

bool Behaviour::CallMethod(const std::string& method) { return CallMethod(method, Value()); }

bool Behaviour::CallMethod(const std::string& method, const Value& argument) {
    const TypeInfo& type = GetTypeInfo();
    const MethodInfo* m = type.FindMethod(method);
    if (!m) {
        Log::Error("'" + Name() + "' (" + type.name + ") has no method \"" + method + "\"");
        return false;
    }
    // Find the class that declared it, to hand the method the right `this`.
    for (const TypeInfo* t = &type; t; t = t->base)
        for (const auto& mi : t->methods)
            if (&mi == m) {
                mi.call(t->fromObject(this), argument);
                return true;
            }
    return false;
}

// ---- delayed calls ---------------------------------------------------------------------

namespace {
struct Call {
    Handle owner;
    std::string method;
    double due;
    float period;  // < 0: once
    bool cancelled = false;
};
std::vector<Call>& Calls() {
    static std::vector<Call> c;
    return c;
}
bool running = false;
std::vector<Call> added;  // calls scheduled while the list is being walked
}  // namespace

void DelayedCalls::Add(Behaviour* owner, const std::string& method, float delay, float period) {
    if (!owner) return;
    if (!owner->GetTypeInfo().FindMethod(method)) {
        Log::Error("'" + owner->Name() + "' (" + owner->GetTypeInfo().name + ") has no method \"" + method +
                   "\" to call later");
        return;
    }
    Call c{owner->GetHandle(), method, Time::GameTimeExact() + std::max(0.0f, delay), period};
    (running ? added : Calls()).push_back(std::move(c));
}

void DelayedCalls::Cancel(const Behaviour* owner) {
    Handle h = owner->GetHandle();
    for (auto* list : {&Calls(), &added})
        for (auto& c : *list)
            if (c.owner == h) c.cancelled = true;
}

void DelayedCalls::Cancel(const Behaviour* owner, const std::string& method) {
    Handle h = owner->GetHandle();
    for (auto* list : {&Calls(), &added})
        for (auto& c : *list)
            if (c.owner == h && c.method == method) c.cancelled = true;
}

bool DelayedCalls::IsPending(const Behaviour* owner, const std::string& method) {
    Handle h = owner->GetHandle();
    for (auto* list : {&Calls(), &added})
        for (auto& c : *list)
            if (!c.cancelled && c.owner == h && c.method == method) return true;
    return false;
}

bool DelayedCalls::IsPending(const Behaviour* owner) {
    Handle h = owner->GetHandle();
    for (auto* list : {&Calls(), &added})
        for (auto& c : *list)
            if (!c.cancelled && c.owner == h) return true;
    return false;
}

void DelayedCalls::RunDue() {
    double now = Time::GameTimeExact();
    running = true;
    auto& calls = Calls();
    // Walk by index: the vector is not touched while walking (new calls go to `added`).
    for (size_t i = 0; i < calls.size(); ++i) {
        Call& c = calls[i];
        if (c.cancelled) continue;
        auto* owner = static_cast<Behaviour*>(Object::Resolve(c.owner));
        if (!owner) {
            c.cancelled = true;
            continue;
        }
        if (now + 1e-4 < c.due) continue;
        if (c.period < 0) c.cancelled = true;
        else c.due += std::max(double(c.period), 1e-6);
        std::string method = c.method;  // the call may cancel (and so rewrite) its own entry
        owner->CallMethod(method);
    }
    running = false;
    calls.erase(std::remove_if(calls.begin(), calls.end(), [](const Call& c) { return c.cancelled; }),
                calls.end());
    for (auto& c : added)
        if (!c.cancelled) calls.push_back(std::move(c));
    added.clear();
}

void DelayedCalls::Clear() {
    Calls().clear();
    added.clear();
}
