/*
 * Ties a collider's lifetime to PhysicsService: enabling lists it and creates or revives its
 * server object, disabling takes that object out of the world but keeps it, and destruction gives
 * it back. Field changes are not pushed from here; the service picks them up when it syncs.
 */
#include "platform/physics/Collider.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/data/Reflection.h"
#include "platform/physics/PhysicsService.h"
#include "platform/physics/Rigidbody.h"

REGISTER_COMPONENT(Collider)

void Collider::Reflect(TypeBuilder<Collider>& t) {
    t.Field("isTrigger", &Collider::isTrigger)
        .Field("center", &Collider::center)
        .Field("bounciness", &Collider::bounciness)
        .Field("friction", &Collider::friction);
    t.Validate([](Collider& c, ReadContext& ctx) {
        if (!(c.bounciness >= 0 && c.bounciness <= 1)) ctx.Problem(c.GetTypeInfo().name + " bounciness needs to be in 0..1");
        if (!(c.friction >= 0)) ctx.Problem(c.GetTypeInfo().name + " friction needs to be >= 0");
    });
}

Rigidbody* Collider::attachedRigidbody() const {
    return gameObject_ ? gameObject_->GetComponentInParent<Rigidbody>() : nullptr;
}

void Collider::OnEnable() { PhysicsService::Get().Enable(*this); }

void Collider::OnDisable() {
    // Find, unlike Get, never creates the service, so teardown cannot start one.
    if (auto* s = PhysicsService::Find()) s->Disable(*this);
}

void Collider::OnDestroy() {
    if (auto* s = PhysicsService::Find()) s->Release(*this);
}

// Objects deleted without OnDestroy (never awake, or torn down with their parent) still
// give their server object back.
Collider::~Collider() {
    // After OnDestroy this finds no slot and a null handle, so the second Release does nothing.
    if (auto* s = PhysicsService::Find()) s->Release(*this);
}
