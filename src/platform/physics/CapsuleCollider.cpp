/*
 * Binds the capsule's own fields to level data and reports bad values as they are read; the
 * inherited fields are bound and checked by Collider.
 */
#include "platform/physics/CapsuleCollider.h"

#include "platform/data/Reflection.h"

REGISTER_COMPONENT(CapsuleCollider)

void CapsuleCollider::Reflect(TypeBuilder<CapsuleCollider>& t) {
    t.Field("radius", &CapsuleCollider::radius)
        .Field("height", &CapsuleCollider::height)
        .Field("direction", &CapsuleCollider::direction);
    t.Validate([](CapsuleCollider& c, ReadContext& ctx) {
        // Negated so that NaN, which fails every comparison, is reported too; 0 passes.
        if (!(c.radius >= 0)) ctx.Problem("CapsuleCollider radius needs to be >= 0");
        if (!(c.height >= 0)) ctx.Problem("CapsuleCollider height needs to be >= 0");
        if (c.direction < 0 || c.direction > 2)
            ctx.Problem("CapsuleCollider direction " + std::to_string(c.direction) + " is not 0 (x), 1 (y) or 2 (z)");
    });
}
