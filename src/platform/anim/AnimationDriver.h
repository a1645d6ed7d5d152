#pragma once
// What Animator and ClipPlayer share: joining the animation service while enabled, the
// pose of the object they animate, firing clip events on its behaviours, and the level
// checks of the clips they play.
//
// Both are behaviours, so widget bindings and clip events can call their methods by name
// (a button that calls "SetTrigger" with "Shown", an event at a clip's end that calls
// "Play" with the next clip).
#include <string>
#include <vector>

#include "platform/anim/AnimationClip.h"
#include "platform/anim/AnimationPose.h"
#include "platform/core/Behaviour.h"

class AnimationDriver : public Behaviour {
    COFFEE_COMPONENT(AnimationDriver, Behaviour)

    // Room for a frame's worth of clip events in both lists (they swap), so a frame that
    // passes more of them than any before takes nothing from the heap.
    AnimationDriver() {
        passed_.reserve(kEventsPerFrame);
        firing_.reserve(kEventsPerFrame);
    }
    static constexpr size_t kEventsPerFrame = 16;

    // One frame of `dt` seconds of game time: advance, write the pose, fire the events
    // passed. Called by the animation service.
    virtual void Advance(float dt) = 0;

    // Forgets which node each track moves; call after animated children were added,
    // removed or renamed by code.
    void Rebind() { pose_.Reset(); }

    void OnEnable() final;
    void OnDisable() final;

    // Level checks of one clip played on `root`: tracks whose path matches no node and
    // events whose method no behaviour of `root` has (or that takes another kind of
    // argument). Each problem goes to `ctx` at its current path, led by `what` (e.g.
    // "clip \"Wave\""). The clip's own problems are reported at its asset entry.
    static void CheckClip(AnimationClip& clip, GameObject* root, const std::string& what, ReadContext& ctx);

protected:
    virtual void OnDriverEnable() {}
    virtual void OnDriverDisable() {}

    // Fires the events gathered in passed_ on this object's behaviours, in order; stops
    // when one of them disables or destroys this component or deactivates the object.
    void FireEvents();
    // One error line per distinct message for the life of this component, so a fault in a
    // looping clip does not flood the log.
    void ErrorOnce(const std::string& message) const;

    AnimationPose pose_;
    // Events passed this frame, as the entries of their clips (assets, which outlive them).
    std::vector<const ClipEvent*> passed_;

private:
    mutable std::vector<std::string> reported_;
    std::vector<const ClipEvent*> firing_;  ///< FireEvents' list, kept for its storage
    bool inFire_ = false;
};
