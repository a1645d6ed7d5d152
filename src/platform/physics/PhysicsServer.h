#pragma once
// The physics server: collision objects, rigid bodies, triggers, contacts and rays behind
// plain values and handles. Rigidbody and the collider components sit on top of it; nothing
// here knows about scene objects. The one backend is Bullet (BulletWorld.cpp).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Math.h"

// Names one collision object. A handle whose object was destroyed is stale: every call
// detects it (the slot's generation moved on), logs an error and does nothing.
struct PhysicsHandle {
    uint32_t index = 0;       ///< slot in the server
    uint32_t generation = 0;  ///< 0 for "no object"; bumped each time the slot is freed
    bool IsNull() const { return generation == 0; }
    bool operator==(const PhysicsHandle&) const = default;
};

enum class PhysicsMotion {
    Static,     ///< never moves by itself; SetPose teleports it
    Kinematic,  ///< follows the poses the caller writes before each step, pushes dynamic bodies
    Dynamic,    ///< simulated; read its pose back after each step
};

enum class PhysicsShapeKind { Box, Sphere, Capsule };

// One shape per object, in the object's local frame before scaling.
struct PhysicsShape {
    PhysicsShapeKind kind = PhysicsShapeKind::Box;
    Vec3 center;                ///< metres, offset from the object's origin
    Vec3 size{1, 1, 1};         ///< box only: full edge lengths in metres, each >= 0
    float radius = 0.5f;        ///< sphere and capsule: metres, >= 0
    float height = 2.0f;        ///< capsule: total height including both caps, metres, >= 0
    int axis = 1;               ///< capsule: 0 = x, 1 = y, 2 = z

    static PhysicsShape Box(Vec3 size, Vec3 center = {}) {
        PhysicsShape s;
        s.kind = PhysicsShapeKind::Box;
        s.size = size;
        s.center = center;
        return s;
    }
    static PhysicsShape Sphere(float radius, Vec3 center = {}) {
        PhysicsShape s;
        s.kind = PhysicsShapeKind::Sphere;
        s.radius = radius;
        s.center = center;
        return s;
    }
    static PhysicsShape Capsule(float radius, float height, int axis = 1, Vec3 center = {}) {
        PhysicsShape s;
        s.kind = PhysicsShapeKind::Capsule;
        s.radius = radius;
        s.height = height;
        s.axis = axis;
        s.center = center;
        return s;
    }
};

// Where an object is. The scale is the object's lossy world scale and is applied to the
// shape: a box scales per axis, a sphere by the largest axis, a capsule's radius by the
// larger of its two cross axes and its height by its own axis.
struct PhysicsPose {
    Vec3 position;          ///< metres, world
    Quat rotation;          ///< world
    Vec3 scale{1, 1, 1};    ///< unitless; zero shrinks the shape to a point-sized one
};

// Rigidbody constraints, world axes. Combine with |.
enum PhysicsFreeze : uint8_t {
    FreezeNone = 0,
    FreezePositionX = 1 << 0,
    FreezePositionY = 1 << 1,
    FreezePositionZ = 1 << 2,
    FreezeRotationX = 1 << 3,
    FreezeRotationY = 1 << 4,
    FreezeRotationZ = 1 << 5,
    FreezePosition = FreezePositionX | FreezePositionY | FreezePositionZ,
    FreezeRotation = FreezeRotationX | FreezeRotationY | FreezeRotationZ,
    FreezeAll = FreezePosition | FreezeRotation,
};

// Everything an object starts with. Fields that only matter to dynamic bodies are kept
// for static and kinematic objects too, so switching motion at run time restores them.
struct PhysicsObjectDef {
    std::string name;                     ///< for error lines only
    PhysicsShape shape;
    PhysicsPose pose;
    PhysicsMotion motion = PhysicsMotion::Static;
    float mass = 1.0f;                    ///< kg, > 0
    bool useGravity = true;
    float drag = 0.0f;                    ///< 1/s, >= 0: v *= exp(-drag * dt)
    float angularDrag = 0.05f;            ///< 1/s, >= 0, same model
    Vec3 linearVelocity;                  ///< m/s, dynamic only
    Vec3 angularVelocity;                 ///< rad/s about world axes, turning as Quat::AngleAxis does; dynamic only
    uint8_t freeze = FreezeNone;          ///< PhysicsFreeze bits
    float friction = 0.6f;                ///< >= 0; a pair uses the product of both values
    float bounciness = 0.0f;              ///< 0..1; a pair uses the product of both values
    bool isTrigger = false;               ///< overlaps only: no contact response, trigger events
    bool enabled = true;                  ///< a disabled object is out of the world entirely
    int layer = 0;                        ///< 0..31
    bool reportsEvents = false;           ///< events happen only for pairs where a side has this
    uint64_t bodyId = 0;                  ///< objects sharing a non-zero id are parts of one body and never meet
    uint64_t userValue = 0;               ///< the caller's own, handed back in events and hits
};

enum class PhysicsEventType { TriggerEnter, TriggerStay, TriggerExit, CollisionEnter };

struct PhysicsContact {
    Vec3 point;           ///< metres, world, midway between the two surfaces
    Vec3 normal;          ///< unit, world, pointing from b toward a
    float separation;     ///< metres, <= 0 (negative is penetration)
};

// One event of the last step. `a` is the side with the smaller handle, so a pair always
// comes out the same way round.
struct PhysicsEvent {
    PhysicsEventType type = PhysicsEventType::TriggerEnter;
    PhysicsHandle a, b;              ///< may be stale in a TriggerExit caused by Destroy
    uint64_t userA = 0, userB = 0;   ///< as of this step; an exit carries those of the pair's last step
    int contactCount = 0;            ///< CollisionEnter only, 1..4
    PhysicsContact contacts[4];
};

struct PhysicsRaycastHit {
    Vec3 point;             ///< metres, world
    Vec3 normal;            ///< unit, world, the surface normal at the hit
    float distance = 0;     ///< metres from the ray origin
    PhysicsHandle object;
    uint64_t userValue = 0;
};

// Counters for tests and benchmarks.
struct PhysicsStats {
    int objects = 0;           ///< alive objects
    int objectsInWorld = 0;    ///< alive and enabled
    int broadphasePairs = 0;   ///< pairs whose bounds overlap and that passed the filters
    int manifolds = 0;         ///< pairs the narrow phase keeps contact state for
};

class PhysicsServer {
public:
    // The Bullet backend.
    static std::unique_ptr<PhysicsServer> Create();
    virtual ~PhysicsServer() = default;

    // --- objects ---
    virtual PhysicsHandle CreateObject(const PhysicsObjectDef& def) = 0;
    virtual void DestroyObject(PhysicsHandle h) = 0;
    virtual bool IsAlive(PhysicsHandle h) const = 0;

    // Static: teleports. Kinematic: reaches the pose during the next step with the velocity
    // that takes it there, pushing dynamic bodies on the way. Dynamic: teleports, keeps its
    // velocity and wakes up.
    virtual void SetPose(PhysicsHandle h, const PhysicsPose& pose) = 0;
    // As SetPose, but a kinematic object jumps there with no velocity: for spawning,
    // snapping into a slot or reparenting, where a sweep would fling what it lands on.
    virtual void Teleport(PhysicsHandle h, const PhysicsPose& pose) = 0;
    virtual PhysicsPose GetPose(PhysicsHandle h) const = 0;
    virtual void SetShape(PhysicsHandle h, const PhysicsShape& shape) = 0;
    virtual PhysicsShape GetShape(PhysicsHandle h) const = 0;

    // Switching keeps pose, shape and pairs; velocities start from zero.
    virtual void SetMotion(PhysicsHandle h, PhysicsMotion motion) = 0;
    virtual PhysicsMotion GetMotion(PhysicsHandle h) const = 0;
    virtual void SetMass(PhysicsHandle h, float kg) = 0;
    virtual void SetUseGravity(PhysicsHandle h, bool use) = 0;
    virtual void SetDrag(PhysicsHandle h, float perSecond) = 0;
    virtual void SetAngularDrag(PhysicsHandle h, float perSecond) = 0;
    virtual void SetFreeze(PhysicsHandle h, uint8_t freezeBits) = 0;
    virtual void SetFriction(PhysicsHandle h, float friction) = 0;
    virtual void SetBounciness(PhysicsHandle h, float bounciness) = 0;

    // Velocities of a dynamic body (set on other kinds is ignored; a kinematic body reads
    // back the velocity of its last move). Setting wakes the body.
    virtual void SetLinearVelocity(PhysicsHandle h, Vec3 metresPerSecond) = 0;
    virtual Vec3 GetLinearVelocity(PhysicsHandle h) const = 0;
    virtual void SetAngularVelocity(PhysicsHandle h, Vec3 radiansPerSecond) = 0;
    virtual Vec3 GetAngularVelocity(PhysicsHandle h) const = 0;
    // Instant change regardless of mass; wakes a sleeping body.
    virtual void AddVelocityChange(PhysicsHandle h, Vec3 metresPerSecond) = 0;
    virtual void AddAngularVelocityChange(PhysicsHandle h, Vec3 radiansPerSecond) = 0;
    // Instant change of momentum: the velocity changes by impulse / mass, the angular
    // velocity by the inverse world inertia of the shape times the angular impulse. Frozen
    // axes stay put; wakes a sleeping body.
    virtual void AddImpulse(PhysicsHandle h, Vec3 newtonSeconds) = 0;
    virtual void AddTorqueImpulse(PhysicsHandle h, Vec3 newtonMetreSeconds) = 0;
    virtual bool IsSleeping(PhysicsHandle h) const = 0;
    virtual void WakeUp(PhysicsHandle h) = 0;

    virtual void SetTrigger(PhysicsHandle h, bool isTrigger) = 0;
    // Disabling takes the object out of the world; its pairs end with the next step.
    virtual void SetEnabled(PhysicsHandle h, bool enabled) = 0;
    virtual bool IsEnabled(PhysicsHandle h) const = 0;
    virtual void SetLayer(PhysicsHandle h, int layer) = 0;
    virtual void SetReportsEvents(PhysicsHandle h, bool reports) = 0;
    virtual void SetBodyId(PhysicsHandle h, uint64_t bodyId) = 0;
    virtual void SetUserValue(PhysicsHandle h, uint64_t value) = 0;
    virtual uint64_t GetUserValue(PhysicsHandle h) const = 0;

    // --- world ---
    virtual void SetGravity(Vec3 metresPerSecondSquared) = 0;
    virtual Vec3 Gravity() const = 0;
    // Symmetric; every pair of layers collides until told otherwise. Applies from the next step.
    virtual void SetLayersCollide(int layerA, int layerB, bool collide) = 0;
    virtual bool LayersCollide(int layerA, int layerB) const = 0;

    // Exactly one step of dt seconds (> 0). Replaces Events().
    virtual void Step(float dt) = 0;
    // The events of the last step: every exit first, then enters, stays and collisions, each
    // part ordered by pair. A trigger pair (either side a trigger) gives TriggerEnter on its
    // first step, TriggerStay on each later one and TriggerExit on the step after it ends; a
    // solid pair gives CollisionEnter once when it begins touching.
    virtual const std::vector<PhysicsEvent>& Events() const = 0;

    // Closest hit along the ray. `direction` need not be unit length; layerMask bit n
    // admits layer n. A shape the ray starts inside is not hit.
    virtual std::optional<PhysicsRaycastHit> Raycast(Vec3 origin, Vec3 direction, float maxDistance,
                                                     uint32_t layerMask, bool includeTriggers) const = 0;
    // Every object overlapping the sphere, ordered by handle.
    virtual std::vector<PhysicsHandle> OverlapSphere(Vec3 center, float radius, uint32_t layerMask,
                                                     bool includeTriggers) const = 0;

    virtual PhysicsStats Stats() const = 0;
};

// Which pairs are ever tested. Static-static pairs never are; kinematic objects meet static
// and kinematic objects only where a trigger is involved (that is how a kinematic player
// finds a static trigger area, or a worker's trigger sphere finds items lying in a slot);
// dynamic bodies meet everything. On top of that a pair needs its two layers to collide,
// a pair with a trigger needs a side that reports events, since nothing else would come
// of it, and the two sides must not share a non-zero body id (the solid and trigger
// volumes of one rigid body would otherwise push or report each other forever). Changing any of these inputs re-files the object's pairs; a pair that ends
// that way exits on the next step like any other.
//
// When pairs begin and end. A pair begins touching when a contact point lies at distance
// <= 0. A trigger pair ends as soon as none does; a solid pair lasts while the narrow phase
// keeps any contact point (a couple of centimetres), so a resting or pushed body hovering
// around zero separation does not hit again and again. Disabling or destroying an object
// ends its pairs at once: their exits come with the next step, and a re-enabled object
// overlapping the same area enters it afresh.
//
// Contact model. Friction and bounciness of a pair are the products of both sides' values
// (Bullet's rule). Drag is v *= exp(-drag * dt), which is what the common 1 / (1 + drag * dt)
// tends to at small steps. A dynamic body at rest falls asleep after about two seconds;
// velocity changes, poses, enabling and moving kinematic or static neighbours wake it.
