#pragma once
#include "platform/physics/Collider.h"

class CapsuleCollider : public Collider {
    COFFEE_COMPONENT(CapsuleCollider, Collider)

    float radius = 0.5f;  ///< metres, >= 0
    float height = 2.0f;  ///< metres, total height including both caps, >= 0
    int direction = 1;    ///< the capsule's axis: 0 = x, 1 = y, 2 = z

    PhysicsShape Shape() const override { return PhysicsShape::Capsule(radius, height, direction, center); }
};
