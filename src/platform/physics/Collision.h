#pragma once
// What OnCollisionEnter hands a behaviour: the other side of a contact that just began.
#include <vector>

#include "platform/core/Math.h"

class Collider;
class GameObject;
class Rigidbody;

struct ContactPoint {
    Vec3 point;   ///< metres, world, midway between the two surfaces
    Vec3 normal;  ///< unit, world, pointing from the other collider toward the receiving one
};

// Lives for the one call it is passed to; keep a Ref to anything needed later.
struct Collision {
    Collider* collider = nullptr;      ///< the other collider
    Rigidbody* rigidbody = nullptr;    ///< the other collider's Rigidbody (its own or an ancestor's), or null
    GameObject* gameObject = nullptr;  ///< the other collider's object
    std::vector<ContactPoint> contacts;
    int contactCount = 0;              ///< contacts.size(), 1..4
};
