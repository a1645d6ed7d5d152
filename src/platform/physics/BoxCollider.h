#pragma once
#include "platform/physics/Collider.h"

class BoxCollider : public Collider {
    COFFEE_COMPONENT(BoxCollider, Collider)

    Vec3 size{1, 1, 1};  ///< metres, full edge lengths in the local frame, each >= 0

    PhysicsShape Shape() const override { return PhysicsShape::Box(size, center); }
};
