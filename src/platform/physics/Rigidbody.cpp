/*
 * Reaches the physics server through the handle of one elected collider. Calls that read or change
 * motion first ask BodyCollider(), which settles a pending election or pushes the current fields,
 * so a write and the call after it act in order; with no body they return zero or false, or do
 * nothing. Enabling, disabling or destroying the component only flags colliders, and their roles
 * are decided later. Field reading and checking, constraint names included, is here too.
 */
#include "platform/physics/Rigidbody.h"

#include <utility>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsService.h"

REGISTER_COMPONENT(Rigidbody)

static_assert(uint8_t(RigidbodyConstraints::FreezePositionX) == FreezePositionX &&
                  uint8_t(RigidbodyConstraints::FreezeRotationZ) == FreezeRotationZ &&
                  uint8_t(RigidbodyConstraints::FreezeAll) == FreezeAll,
              "the constraints are the server's freeze bits");

void Rigidbody::Reflect(TypeBuilder<Rigidbody>& t) {
    t.Field("mass", &Rigidbody::mass)
        .Field("isKinematic", &Rigidbody::isKinematic)
        .Field("useGravity", &Rigidbody::useGravity)
        .Field("drag", &Rigidbody::drag)
        .Field("angularDrag", &Rigidbody::angularDrag)
        .Field("freezeRotation", &Rigidbody::freezeRotation)
        .Field("constraints", &Rigidbody::constraints);
    t.Method("WakeUp", &Rigidbody::WakeUp);
    t.Validate([](Rigidbody& rb, ReadContext& ctx) {
        // Written as a negated comparison so that NaN, which fails every comparison, is reported
        // along with zero and negatives.
        if (!(rb.mass > 0)) ctx.Problem("Rigidbody mass needs to be > 0");
        if (!(rb.drag >= 0)) ctx.Problem("Rigidbody drag needs to be >= 0");
        if (!(rb.angularDrag >= 0)) ctx.Problem("Rigidbody angularDrag needs to be >= 0");
    });
}

// Takes one name or a list and ORs the bits: ["FreezePositionY", "FreezeRotation"] gives 2 | 56 =
// 58. An empty list is valid and means None.
bool FieldTraits<RigidbodyConstraints>::Read(RigidbodyConstraints& out, const Value& v, ReadContext& ctx) {
    static const std::pair<const char*, RigidbodyConstraints> kNames[] = {
        {"None", RigidbodyConstraints::None},
        {"FreezePositionX", RigidbodyConstraints::FreezePositionX},
        {"FreezePositionY", RigidbodyConstraints::FreezePositionY},
        {"FreezePositionZ", RigidbodyConstraints::FreezePositionZ},
        {"FreezeRotationX", RigidbodyConstraints::FreezeRotationX},
        {"FreezeRotationY", RigidbodyConstraints::FreezeRotationY},
        {"FreezeRotationZ", RigidbodyConstraints::FreezeRotationZ},
        {"FreezePosition", RigidbodyConstraints::FreezePosition},
        {"FreezeRotation", RigidbodyConstraints::FreezeRotation},
        {"FreezeAll", RigidbodyConstraints::FreezeAll},
    };
    auto one = [&](const Value& name, RigidbodyConstraints& acc) {
        if (name.IsString())
            for (const auto& [n, bits] : kNames)
                if (name.AsString() == n) {
                    acc = acc | bits;
                    return true;
                }
        std::string all;
        for (const auto& [n, bits] : kNames) all += (all.empty() ? "" : ", ") + std::string(n);
        ctx.Problem("expected a constraint name (" + all + "), got " + name.ToJson());
        return false;
    };
    RigidbodyConstraints acc = RigidbodyConstraints::None;
    bool ok = true;
    if (v.IsArray()) {
        for (size_t i = 0; i < v.Size(); ++i) {
            ReadContext::Scope s(ctx, i);
            // The call stands before `&& ok` so that entries after a bad one are still read and
            // reported; the other order would stop at the first problem.
            ok = one(v[i], acc) && ok;
        }
    } else if (v.IsString()) {
        ok = one(v, acc);
    } else {
        ctx.Problem(std::string("expected ") + Expected() + ", got " + v.KindName());
        ok = false;
    }
    // A single bad name leaves `out` as it was, so a partly read set is never stored.
    if (ok) out = acc;
    return ok;
}

uint8_t Rigidbody::FreezeBits() const {
    uint8_t bits = uint8_t(constraints);
    // ORs rather than replaces, so frozen positions stay: constraints 2 with freezeRotation set
    // gives 2 | 56 = 58.
    return freezeRotation ? uint8_t(bits | FreezeRotation) : bits;
}

// The body is elected by the service as colliders come and go; when that is pending (a
// Rigidbody just added, a collider just switched) it is settled here so a call made right
// after the change already reaches the right server object with the current fields.
Collider* Rigidbody::BodyCollider() const {
    PhysicsService* service = PhysicsService::Find();
    // Find() rather than Get(), so asking for a body never creates the service. Callers may use
    // Get() after a non-null result, since the service then exists.
    if (!service || !gameObject()) return nullptr;
    Collider* body = body_.Get();
    if (!body || body->slot_ < 0 || body->roleDirty_ || body->role_ != Collider::Role::Body) {
        service->RefreshObject(*gameObject());
        // RefreshObject may have elected another collider or none, so the earlier pointer must not
        // be reused.
        body = body_.Get();
        if (!body || body->role_ != Collider::Role::Body || body->slot_ < 0) return nullptr;
    } else {
        // Sends fields and role but not the pose: a mass written just before AddForce counts,
        // while a moved Transform waits for the next sync.
        service->Refresh(*body);
    }
    return body;
}

Vec3 Rigidbody::velocity() const {
    Collider* b = BodyCollider();
    return b ? PhysicsService::Get().Server().GetLinearVelocity(b->handle_) : Vec3{};
}

void Rigidbody::SetVelocity(Vec3 v) {
    if (Collider* b = BodyCollider()) PhysicsService::Get().Server().SetLinearVelocity(b->handle_, v);
}

Vec3 Rigidbody::angularVelocity() const {
    Collider* b = BodyCollider();
    return b ? PhysicsService::Get().Server().GetAngularVelocity(b->handle_) : Vec3{};
}

void Rigidbody::SetAngularVelocity(Vec3 w) {
    if (Collider* b = BodyCollider()) PhysicsService::Get().Server().SetAngularVelocity(b->handle_, w);
}

// With a 0.02 s step and a 2 kg body, 10 as Force is an impulse of 0.2 N s, or 0.1 m/s; as
// Acceleration it is 0.2 m/s. Each call adds a whole step's worth, so a steady push needs one call
// per fixed step.
void Rigidbody::AddForce(Vec3 force, ForceMode mode) {
    Collider* b = BodyCollider();
    if (!b) return;
    PhysicsServer& server = PhysicsService::Get().Server();
    const float step = Time::FixedDeltaTime();
    switch (mode) {
        case ForceMode::Force: server.AddImpulse(b->handle_, force * step); break;
        case ForceMode::Acceleration: server.AddVelocityChange(b->handle_, force * step); break;
        case ForceMode::Impulse: server.AddImpulse(b->handle_, force); break;
        case ForceMode::VelocityChange: server.AddVelocityChange(b->handle_, force); break;
    }
}

void Rigidbody::AddTorque(Vec3 torque, ForceMode mode) {
    Collider* b = BodyCollider();
    if (!b) return;
    PhysicsServer& server = PhysicsService::Get().Server();
    const float step = Time::FixedDeltaTime();
    switch (mode) {
        case ForceMode::Force: server.AddTorqueImpulse(b->handle_, torque * step); break;
        case ForceMode::Acceleration: server.AddAngularVelocityChange(b->handle_, torque * step); break;
        case ForceMode::Impulse: server.AddTorqueImpulse(b->handle_, torque); break;
        case ForceMode::VelocityChange: server.AddAngularVelocityChange(b->handle_, torque); break;
    }
}

void Rigidbody::SetKinematic(bool kinematic) {
    // Must be set before BodyCollider() runs, which sends the field as it stands.
    isKinematic = kinematic;
    BodyCollider();  // pushes the switch now
}

bool Rigidbody::IsSleeping() const {
    Collider* b = BodyCollider();
    // No body counts as awake.
    return b && PhysicsService::Get().Server().IsSleeping(b->handle_);
}

void Rigidbody::WakeUp() {
    if (Collider* b = BodyCollider()) PhysicsService::Get().Server().WakeUp(b->handle_);
}

// Adding or removing a body changes what every collider below it is.
void Rigidbody::MarkColliders() const {
    if (!gameObject()) return;
    // Into a list kept between calls: pooled items come and go every few frames.
    static thread_local std::vector<Collider*> below;
    gameObject()->GetComponentsInChildren<Collider>(below, true);
    // Just a flag, so repeated marking is harmless; the election waits for the service or the next
    // BodyCollider().
    for (Collider* c : below) c->roleDirty_ = true;
    // Drops the pointers, which may dangle later, but keeps the capacity for the next call.
    below.clear();
}

void Rigidbody::OnEnable() { MarkColliders(); }
void Rigidbody::OnDisable() { MarkColliders(); }
void Rigidbody::OnDestroy() { MarkColliders(); }
