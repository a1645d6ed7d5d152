#pragma once
// A simulated (or, when kinematic, code-driven) body made of the colliders on its object.
//
// The first enabled solid collider on the Rigidbody's own object is the simulated volume
// (a trigger one only when the object has no solid collider); there are no compound
// shapes. Every other collider of the body (more colliders on the object, colliders on
// child objects, its triggers) follows its Transform as a kinematic part and never meets
// the body's other colliders. A dynamic body writes its pose to its Transform after every
// step; a Transform moved by code is honoured at the next step.
//
// The fields may be written by code at any time; the server takes changes at the next
// step, and at once when one of the methods below is called. The component's enabled
// switch is ignored: the body belongs to its colliders, which have their own.
#include <cstdint>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/data/Reflection.h"

class Collider;

// World axes a body may not move along or turn about; combine with |. In level data a list
// of names: "constraints": ["FreezePositionY", "FreezeRotationX", "FreezeRotationZ"].
enum class RigidbodyConstraints : uint8_t {
    None = 0,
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
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return RigidbodyConstraints(uint8_t(a) | uint8_t(b));
}
constexpr RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
    return RigidbodyConstraints(uint8_t(a) & uint8_t(b));
}

template <>
struct FieldTraits<RigidbodyConstraints> {
    static const char* Expected() { return "a list of constraint names, e.g. [\"FreezePositionY\", \"FreezeRotation\"]"; }
    static bool Read(RigidbodyConstraints& out, const Value& v, ReadContext& ctx);
    static void Copy(RigidbodyConstraints& d, const RigidbodyConstraints& s, CloneContext&) { d = s; }
};

// How AddForce and AddTorque read their vector. Forces act over one fixed step, which is
// applied at once: the same as collecting them for the next step, since nothing else
// moves the body in between.
enum class ForceMode : uint8_t {
    Force,           ///< newtons (newton-metres): times the fixed step, through mass (inertia)
    Acceleration,    ///< m/s² (rad/s²): times the fixed step, mass ignored
    Impulse,         ///< newton-seconds (N m s): at once, through mass (inertia)
    VelocityChange,  ///< m/s (rad/s): at once, mass ignored
};

class Rigidbody : public Component {
    COFFEE_COMPONENT(Rigidbody, Component)

    float mass = 1.0f;            ///< kg, > 0
    bool isKinematic = false;     ///< moved only by its Transform; pushes dynamic bodies on the way
    bool useGravity = true;
    float drag = 0.0f;            ///< 1/s, >= 0: v *= exp(-drag * dt)
    float angularDrag = 0.05f;    ///< 1/s, >= 0, same model
    bool freezeRotation = false;  ///< all three rotation axes, on top of `constraints`
    RigidbodyConstraints constraints = RigidbodyConstraints::None;

    // Metres per second, world. A kinematic body reads the velocity of its last move;
    // setting is for dynamic bodies (and wakes them).
    Vec3 velocity() const;
    void SetVelocity(Vec3 metresPerSecond);
    // Radians per second about world axes.
    Vec3 angularVelocity() const;
    void SetAngularVelocity(Vec3 radiansPerSecond);
    // Dynamic bodies only; every mode wakes a sleeping body.
    void AddForce(Vec3 force, ForceMode mode = ForceMode::Force);
    void AddTorque(Vec3 torque, ForceMode mode = ForceMode::Force);

    // Items switch between carried (kinematic) and loose (dynamic) all the time; the body
    // keeps its pose and its overlaps, and starts from rest either way.
    void SetKinematic(bool kinematic);
    bool IsSleeping() const;
    void WakeUp();

    // The constraints as server freeze bits (freezeRotation included).
    uint8_t FreezeBits() const;
    // The collider that is the simulated volume, or null while the body has none.
    Collider* BodyCollider() const;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class PhysicsService;
    void MarkColliders() const;
    Ref<Collider> body_;  ///< kept by PhysicsService as colliders come and go
};
