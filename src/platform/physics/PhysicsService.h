#pragma once
// Keeps the colliders and rigid bodies of the world in step with the physics server, and
// hands the server's events to behaviours. Created on demand, when the first collider is
// enabled, so it runs in the game and in tests that just step the frame loop.
//
// One fixed step (after every FixedUpdate of that step):
//   1. colliders whose Transform, fields, layer or Rigidbody changed are pushed to the server;
//   2. the server steps Time::FixedDeltaTime();
//   3. dynamic bodies write their pose to their Transform;
//   4. trigger and collision events go to the behaviours.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/physics/Collision.h"
#include "platform/physics/PhysicsServer.h"

class Collider;
class GameObject;
class Rigidbody;

class PhysicsService final : public EngineService {
public:
    // The service, created (and added to the world's services) on first use.
    static PhysicsService& Get();
    // The service if it exists; queries use this, so they never create one.
    static PhysicsService* Find();

    PhysicsServer& Server() { return *server_; }
    // Gravity from the level settings, the layer matrix from Layers. Read when the service
    // starts, whenever the world gets its first collider again, and when a scene loads.
    void ApplySettings();
    // Pushes every change of the colliders to the server now (queries see the world as of
    // the last step otherwise).
    void SyncTransforms();
    // Enabled colliders in the world.
    int ColliderCount() const { return int(colliders_.size()); }

    // The collider behind a server user value, or null once it is gone.
    static Collider* ColliderOf(uint64_t userValue);

    void OnSceneLoaded() override { ApplySettings(); }
    void FixedStep(float dt) override;

    // ---- called by the components ----
    void Enable(Collider& c);
    void Disable(Collider& c);
    void Release(Collider& c);
    // Re-decides the roles of the colliders on `go` now (a Rigidbody needs its body).
    void RefreshObject(GameObject& go);
    // Pushes the collider's fields and role (not its pose) now.
    void Refresh(Collider& c);

private:
    PhysicsService();
    void Sync(Collider& c);
    void ResolveRole(Collider& c);
    Collider* ElectBody(Rigidbody& rb);
    PhysicsObjectDef Desired(Collider& c) const;
    void Apply(Collider& c, const PhysicsObjectDef& want);
    void PushPose(Collider& c, bool jump);
    void WriteBack();
    void Deliver();
    void DeliverTrigger(const PhysicsEvent& e);
    void DeliverCollision(const PhysicsEvent& e);
    void Unlist(Collider& c);
    GameObject* ObjectOf(uint64_t userValue, Collider* alive) const;
    class Other;

    std::unique_ptr<PhysicsServer> server_;
    std::vector<Collider*> colliders_;  ///< enabled ones; each takes itself out in OnDisable, as with World's lists
    int serverObjects_ = 0;
    std::vector<PhysicsEvent> events_;  ///< this step's, copied: handlers may change the world
    static constexpr size_t kEventsReserved = 512;  ///< events_'s room, made up front
    std::vector<Handle> scratch_;       ///< components of the object being told
    std::vector<ContactPoint> contacts_;  ///< storage of the collision being told
    // Colliders released since the last step and the objects they were on: a collider
    // destroyed on its own still lets its object hear that its overlaps ended.
    struct Released {
        uint64_t userValue;
        Handle object;
    };
    std::vector<Released> released_;
};

// Roles. A collider with no Rigidbody on its object or above is static: it does not move by
// itself, yet follows its Transform when code or an animation moves it (a tile that
// appears, a prop that slides in). A collider with a Rigidbody reports events, and is
// either the body's simulated volume (see Rigidbody.h) or a kinematic part of it.
//
// Transform changes are found cheaply: each collider keeps a hash of the Transforms above
// it and their versions, and is pushed only when that changed. A kinematic body or part
// moves smoothly (pushing what is in its way) unless it jumped: re-parented anywhere in its
// chain, or moved farther than kJumpMetres in one step; then it is teleported, so a snap
// into a slot does not fling what lies there. A dynamic body moved by code is placed there
// and keeps its velocity.
//
// Events. Every component of each side's object hears of the pair (both sides, trigger
// and collision alike) while that object is active; a component's own enabled switch does
// not matter. Only pairs with a Rigidbody on at least one side exist. A collider disabled,
// deactivated or destroyed exits its overlaps at the next step; when the other side was
// destroyed meanwhile, the survivor's OnTriggerExit gets a null collider (and an object
// whose collider alone was destroyed still hears the exit). Enters, stays and
// collisions whose other side died during delivery are skipped.
