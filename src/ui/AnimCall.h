#pragma once
// Lets an animation hide its own node: the clip's last event calls "Deactive".
//
//   {"type": "AnimCall"}   beside the ClipPlayer or Animator whose clip ends with
//   {"time": 0.5, "method": "Deactive"}
#include "platform/core/Behaviour.h"

class AnimCall : public Behaviour {
    COFFEE_COMPONENT(AnimCall, Behaviour)

    void Deactive();
};
