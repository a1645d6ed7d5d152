/*
 * Lets a behaviour run routines and call its own reflected methods by name, at once or after a
 * delay. Delayed calls from all behaviours share one list, and each RunDue compares it with the
 * game time and starts what is due. Cancelling only marks an entry; RunDue removes it once its
 * walk is over.
 */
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

// Clears the caller's handle as well, which is why it is taken by reference; other copies of the
// handle are left as they are.
void Behaviour::StopRoutine(RoutineHandle& handle) {
    Routines::Stop(handle);
    handle.Clear();
}

void Behaviour::StopAllRoutines() { Routines::StopAll(this); }

void Behaviour::Invoke(std::string_view method, float delaySeconds) {
    DelayedCalls::Add(this, method, delaySeconds, -1.0f);
}

void Behaviour::InvokeRepeating(std::string_view method, float delaySeconds, float periodSeconds) {
    // A negative period would mean "once" to DelayedCalls, so it is raised to 0, which repeats on
    // every RunDue.
    DelayedCalls::Add(this, method, delaySeconds, std::max(periodSeconds, 0.0f));
}

void Behaviour::CancelInvoke() { DelayedCalls::Cancel(this); }
void Behaviour::CancelInvoke(std::string_view method) { DelayedCalls::Cancel(this, method); }
bool Behaviour::IsInvoking(std::string_view method) const { return DelayedCalls::IsPending(this, method); }
bool Behaviour::IsInvoking() const { return DelayedCalls::IsPending(this); }

bool Behaviour::CallMethod(std::string_view method) { return CallMethod(method, Value()); }

namespace {
// Calls `m` (found in this behaviour's own table or a base's) with the right `this`.
void CallFound(Behaviour* b, const MethodInfo* m, const Value& argument) {
    // `fromObject` must belong to the type that declares the method, so the walk up the bases
    // looks for the table whose memory holds `m`.
    for (const TypeInfo* t = &b->GetTypeInfo(); t; t = t->base)
        if (!t->methods.empty() && m >= t->methods.data() && m < t->methods.data() + t->methods.size()) {
            m->call(t->fromObject(b), argument);
            return;
        }
}
}  // namespace

// The result tells whether the method was found and called, not what it returned.
bool Behaviour::CallMethod(std::string_view method, const Value& argument) {
    const TypeInfo& type = GetTypeInfo();
    const MethodInfo* m = type.FindMethod(method);
    if (!m) {
        Log::Error("'" + Name() + "' (" + type.name + ") has no method \"" + std::string(method) + "\"");
        return false;
    }
    CallFound(this, m, argument);
    return true;
}

// ---- delayed calls ---------------------------------------------------------------------

namespace {
// The method is kept as its entry in the class's table (which lives for the run), so
// scheduling a call copies no name.
struct Call {
    // A handle, not a pointer, so an owner destroyed before the call is due resolves to null and
    // RunDue drops the entry.
    Handle owner;
    const MethodInfo* method;
    double due;
    float period;  // < 0: once
    bool cancelled = false;
};
std::vector<Call>& Calls() {
    static std::vector<Call> c;
    return c;
}
// While this is set, Add must not grow the main list: that could move the entry RunDue holds by
// reference. A call scheduled from a running call therefore waits for the next RunDue, even with
// no delay.
bool running = false;
std::vector<Call> added;  // calls scheduled while the list is being walked
}  // namespace

// The name is looked up now, so a wrong one is logged here and not when the call is due.
// Scheduling the same method twice keeps two entries, and both run.
void DelayedCalls::Add(Behaviour* owner, std::string_view method, float delay, float period) {
    if (!owner) return;
    const MethodInfo* m = owner->GetTypeInfo().FindMethod(method);
    if (!m) {
        Log::Error("'" + owner->Name() + "' (" + owner->GetTypeInfo().name + ") has no method \"" +
                   std::string(method) + "\" to call later");
        return;
    }
    Call c{owner->GetHandle(), m, Time::GameTimeExact() + std::max(0.0f, delay), period};
    (running ? added : Calls()).push_back(c);
}

// Searches `added` too, so a call scheduled during the current walk can still be cancelled.
// `owner` must not be null.
void DelayedCalls::Cancel(const Behaviour* owner) {
    Handle h = owner->GetHandle();
    for (auto* list : {&Calls(), &added})
        for (auto& c : *list)
            if (c.owner == h) c.cancelled = true;
}

void DelayedCalls::Cancel(const Behaviour* owner, std::string_view method) {
    Handle h = owner->GetHandle();
    for (auto* list : {&Calls(), &added})
        for (auto& c : *list)
            if (c.owner == h && c.method->name == method) c.cancelled = true;
}

bool DelayedCalls::IsPending(const Behaviour* owner, std::string_view method) {
    Handle h = owner->GetHandle();
    for (auto* list : {&Calls(), &added})
        for (auto& c : *list)
            if (!c.cancelled && c.owner == h && c.method->name == method) return true;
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
        // The tolerance lets a call due at 1.0 run at 0.99995 when summed frame times fall just
        // short, instead of a frame late.
        if (now + 1e-4 < c.due) continue;
        // The entry is updated before the call, so a one-shot no longer counts as pending inside
        // its own method. Repeats count from the old due time: due 1.0 with period 0.5 gives 1.5
        // even when run at 1.1. After a long frame, missed repeats catch up one per RunDue.
        if (c.period < 0) c.cancelled = true;
        else c.due += std::max(double(c.period), 1e-6);
        const MethodInfo* method = c.method;  // the call may cancel (and so rewrite) its own entry
        CallFound(owner, method, Value());
    }
    running = false;
    calls.erase(std::remove_if(calls.begin(), calls.end(), [](const Call& c) { return c.cancelled; }),
                calls.end());
    for (auto& c : added)
        if (!c.cancelled) calls.push_back(c);
    added.clear();
}

// Empties the lists at once instead of marking entries. From inside a called method this ends the
// walk, since RunDue rereads the size and does not touch the entry after the call.
void DelayedCalls::Clear() {
    Calls().clear();
    added.clear();
}
