#pragma once
// The automatic player behind --autoplay: it plays through the scripted pointer, exactly as
// a finger would — a tap to start, then drags of the floating stick toward whatever is
// worth walking to (items lying about, else a wander near the start), with pauses standing
// still so stations can take what it carries. It does nothing in a normal run.
#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"

class ScriptedInput;

class AutoPlayer : public Behaviour {
    COFFEE_COMPONENT(AutoPlayer, Behaviour)

    float StickRadius = 90.0f;     ///< pixels the finger moves from where it went down
    float WanderRadius = 6.0f;     ///< metres around the start when nothing is worth fetching
    Vec2 WalkSeconds{1.0f, 2.5f};  ///< how long one drag lasts (min, max)
    float PauseSeconds = 1.0f;     ///< standing still between drags

    void Start() override;

private:
    Routine Play();
    Vec3 PickTarget() const;
    Vec2 ScreenDirectionTo(Vec3 world) const;
    std::shared_ptr<ScriptedInput> script_;
    Vec3 home_;
};
