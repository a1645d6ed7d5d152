#pragma once
// The base of the collision volumes. Each enabled collider on an active object is one
// object of the physics server; PhysicsService keeps the two in step (see the notes at the
// end of PhysicsService.h for how a collider's role follows from the Rigidbodies around it).
//
// The fields are read from level data and may be written by code at any time: a change
// reaches the server at the next physics step (or at Physics::SyncTransforms).
#include <cstdint>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/physics/PhysicsServer.h"

class Rigidbody;

class Collider : public Component {
    COFFEE_COMPONENT(Collider, Component)

    bool isTrigger = false;   ///< overlaps only: trigger events instead of contacts
    Vec3 center;              ///< metres, offset of the shape from the object's origin, local frame
    float bounciness = 0.0f;  ///< 0..1; a contact uses the product of both sides' values
    float friction = 0.6f;    ///< >= 0; a contact uses the product of both sides' values

    // The Rigidbody on this object or the nearest ancestor, or null.
    Rigidbody* attachedRigidbody() const;
    // The server object while this collider has one (tests and diagnostics).
    PhysicsHandle ServerHandle() const { return handle_; }

    // The shape as the server takes it, in the object's local frame before scaling.
    virtual PhysicsShape Shape() const = 0;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    ~Collider() override;

private:
    friend class PhysicsService;
    friend class Rigidbody;
    // What the collider is to the server, from the Rigidbodies around it.
    enum class Role : uint8_t {
        Static,  ///< no Rigidbody on the object or above it
        Body,    ///< the simulated volume of the Rigidbody on its own object
        Part,    ///< any other collider of a Rigidbody: follows its Transform as a kinematic object
    };
    PhysicsHandle handle_;
    PhysicsObjectDef pushed_;  ///< what the server holds, as last pushed
    Ref<Rigidbody> rigidbody_;  ///< as of the last role check
    Role role_ = Role::Static;
    bool roleDirty_ = true;
    bool asleep_ = false;       ///< a dynamic body that was asleep at the last write-back
    int slot_ = -1;             ///< index in the service's list while enabled
    uint64_t chain_ = 0;        ///< which Transforms lie above, as of the last push
    uint64_t stamp_ = 0;        ///< their versions, as of the last push
};
