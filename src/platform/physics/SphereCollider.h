#pragma once
#include "platform/physics/Collider.h"

// The radius may change every frame (a worker's pick-up reach grows and shrinks): the
// server takes the new size at the next step and keeps the overlaps that still hold.
class SphereCollider : public Collider {
    COFFEE_COMPONENT(SphereCollider, Collider)

    float radius = 0.5f;  ///< metres, >= 0, scaled by the largest axis of the object's scale

    PhysicsShape Shape() const override { return PhysicsShape::Sphere(radius, center); }
};
