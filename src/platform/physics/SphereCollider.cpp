/*
 * Registers the sphere collider's radius as a readable field and reports negative or NaN values;
 * zero passes.
 */
#include "platform/physics/SphereCollider.h"

#include "platform/data/Reflection.h"

REGISTER_COMPONENT(SphereCollider)

void SphereCollider::Reflect(TypeBuilder<SphereCollider>& t) {
    t.Field("radius", &SphereCollider::radius);
    t.Validate([](SphereCollider& c, ReadContext& ctx) {
        if (!(c.radius >= 0)) ctx.Problem("SphereCollider radius needs to be >= 0");
    });
}
