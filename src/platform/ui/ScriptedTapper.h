#pragma once
// Taps the centre of a widget through a script of its own after a delay, so a headless run
// of an example level presses its button with nobody at the mouse.
//
//   {"type": "ScriptedTapper", "target": {"ref": "button"}, "delay": 1, "count": 1,
//    "interval": 0.5}
//
// The script is pumped from here rather than installed as Input's backend, so the window's
// own mouse keeps working beside it; its events reach Input at the next frame's start.
#include "platform/core/Behaviour.h"
#include "platform/input/ScriptedInput.h"
#include "platform/ui/RectTransform.h"

class ScriptedTapper : public Behaviour {
    COFFEE_COMPONENT(ScriptedTapper, Behaviour)

    Ref<RectTransform> target;  ///< the widget whose centre is tapped
    float delay = 1.0f;         ///< seconds after Start before the first tap, >= 0
    int count = 1;              ///< taps, >= 0
    float interval = 0.5f;      ///< seconds between taps, > 0

    int taps = 0;  ///< taps queued so far

    void Start() override;
    void Update() override;

private:
    ScriptedInput script_;
    double next_ = 0;  ///< game time of the next tap
};
