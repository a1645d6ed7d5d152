#pragma once
// Keeps a node's heading in the world whatever way its parent is turned horizontally: a
// label or a marker on something that turns. Taken each time the node is enabled, not
// every frame.
//
//   {"type": "RotationStabler"}
#include "platform/core/Behaviour.h"

class RotationStabler : public Behaviour {
    COFFEE_COMPONENT(RotationStabler, Behaviour)

    void OnEnable() override;
};
