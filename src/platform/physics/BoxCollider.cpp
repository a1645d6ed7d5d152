/*
 * Registers the box component, exposes its size by name, and reports a negative or NaN edge as a
 * problem.
 */
#include "platform/physics/BoxCollider.h"

#include "platform/data/Reflection.h"

REGISTER_COMPONENT(BoxCollider)

void BoxCollider::Reflect(TypeBuilder<BoxCollider>& t) {
    t.Field("size", &BoxCollider::size);
    t.Validate([](BoxCollider& c, ReadContext& ctx) {
        if (!(c.size.x >= 0 && c.size.y >= 0 && c.size.z >= 0)) ctx.Problem("BoxCollider size needs 3 values >= 0");
    });
}
