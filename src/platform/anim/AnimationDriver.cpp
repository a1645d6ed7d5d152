/*
 * Keeps a clip-playing component on the service's list while it is enabled, hands the clip events
 * it passed to the object's behaviours, and checks clips against the object that plays them.
 * Enabling joins the service before the subclass hook runs; disabling leaves it before its own
 * hook. During an advance the subclass gathers event entries in passed_ and then calls FireEvents.
 * CheckClip stands apart from the frame and uses no driver state.
 */
#include "platform/anim/AnimationDriver.h"

#include <algorithm>
#include <cstdio>

#include "platform/anim/AnimationService.h"
#include "platform/core/Log.h"

REGISTER_COMPONENT(AnimationDriver)
void AnimationDriver::Reflect(TypeBuilder<AnimationDriver>&) {}

void AnimationDriver::OnEnable() {
    AnimationService::Instance().Add(this);
    OnDriverEnable();
}

void AnimationDriver::OnDisable() {
    AnimationService::Instance().Remove(this);
    OnDriverDisable();
}

void AnimationDriver::ErrorOnce(const std::string& message) const {
    // The text itself is the key, so the same fault under another name still gets its own line.
    if (std::find(reported_.begin(), reported_.end(), message) != reported_.end()) return;
    reported_.push_back(message);
    Log::Error(message);
}

void AnimationDriver::FireEvents() {
    // A handler that makes this driver pass more events has them fired next frame.
    if (passed_.empty() || inFire_) return;
    // firing_ was left empty by the last run, so handlers can append to passed_ while this loop
    // walks a list that does not change under it.
    firing_.swap(passed_);
    passed_.clear();
    inFire_ = true;
    Handle self = GetHandle();
    GameObject* go = gameObject();
    // By index, and this component is looked at again only once it is known to live: a
    // handler may destroy it, and its lists with it.
    for (size_t i = 0; i < firing_.size(); ++i) {
        // Events still left in the list are dropped, not kept for later: if the first of three
        // disables this component, the other two are lost.
        if (!IsActiveAndEnabled()) break;
        const ClipEvent* e = firing_[i];
        const bool called = CallMethodOnObject(go, e->method, e->argument);
        if (!Object::IsAlive(self)) return;
        if (!called)
            ErrorOnce("anim: no behaviour of '" + go->Name() + "' has the method \"" + e->method +
                      "\" a clip event calls");
    }
    firing_.clear();
    inFire_ = false;
}

namespace {
const char* ArgName(MethodInfo::Arg a) {
    switch (a) {
        case MethodInfo::Arg::None: return "no argument";
        case MethodInfo::Arg::Int: return "an int";
        case MethodInfo::Arg::Float: return "a float";
        case MethodInfo::Arg::Bool: return "a bool";
        case MethodInfo::Arg::String: return "a string";
        case MethodInfo::Arg::Value: return "any value";
    }
    return "?";
}

// An event without an argument may call any method (it gets 0 or ""); one with an
// argument needs a method taking that kind.
bool Fits(MethodInfo::Arg a, const Value& v) {
    if (v.IsNull()) return true;
    switch (a) {
        case MethodInfo::Arg::None: return false;
        case MethodInfo::Arg::Int: return v.IsInt();
        case MethodInfo::Arg::Float: return v.IsNumber();
        case MethodInfo::Arg::Bool: return v.IsBool();
        case MethodInfo::Arg::String: return v.IsString();
        case MethodInfo::Arg::Value: return true;
    }
    return false;
}
}  // namespace

void AnimationDriver::CheckClip(AnimationClip& clip, GameObject* root, const std::string& what, ReadContext& ctx) {
    if (!clip.IsPrepared()) {
        ReadContext quiet;  // the clip's own problems were reported at its entry
        clip.Prepare(&quiet);
    }
    for (size_t i = 0; i < clip.tracks.size(); ++i) {
        const ClipTrack& t = clip.tracks[i];
        // An empty path means the root itself, so it cannot fail to match.
        if (t.path.empty() || root->transform()->Find(t.path)) continue;
        ctx.Problem(what + " track " + std::to_string(i) + " (" + t.site.Text() + ") animates \"" + t.path +
                    "\", which matches no node under '" + root->Name() + "'");
    }
    for (size_t i = 0; i < clip.events.size(); ++i) {
        const ClipEvent& e = clip.events[i];
        char at[32];
        // An event at 0.5 gives " at 0.5 s ("; the bracket is closed after the site text below.
        std::snprintf(at, sizeof at, " at %g s (", double(e.time));
        std::string lead = what + " event \"" + e.method + "\"" + at + e.site.Text() + ")";
        bool found = false;
        for (const auto& c : root->Components()) {
            auto* b = dynamic_cast<Behaviour*>(c.get());
            const MethodInfo* m = b ? b->GetTypeInfo().FindMethod(e.method) : nullptr;
            if (!m) continue;
            // Set before the argument is checked, so a method with the wrong argument kind is
            // reported for that alone and not also as missing. Two behaviours that share the
            // method name are checked separately.
            found = true;
            if (!Fits(m->arg, e.argument))
                ctx.Problem(lead + " passes " + e.argument.ToJson() + " but " + b->GetTypeInfo().name + "." + e.method +
                            " takes " + ArgName(m->arg));
        }
        if (!found) ctx.Problem(lead + " calls a method no behaviour of '" + root->Name() + "' has");
    }
}
