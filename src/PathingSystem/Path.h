#pragma once
// One piece of the drive-through road. Each piece answers one question: where is the point
// that lies a given distance along me? A follower adds up the distance it has driven and
// asks its current piece. Lengths are level data: nothing in the game measures a curve.
#include "platform/core/Behaviour.h"

namespace PathingSystem {

class Path : public Behaviour {
    COFFEE_COMPONENT(Path, Behaviour)

    float PathLength = 0;  ///< distance units along the drawn road; the follower moves on when it has driven this far, > 0

    /// The world point `distance` along the piece.
    virtual Vec3 GetPoint(float distance) = 0;
};

}  // namespace PathingSystem
