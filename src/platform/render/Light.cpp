/*
 * Registers the light with RenderService while enabled and, on request, copies its settings and
 * the transform's current forward direction into a RenderLight.
 */
#include "platform/render/Light.h"

#include "platform/core/Transform.h"
#include "platform/data/Reflection.h"
#include "platform/render/RenderService.h"

REGISTER_COMPONENT(Light)
void Light::Reflect(TypeBuilder<Light>& t) {
    t.Field("color", &Light::color).Field("intensity", &Light::intensity).Field("ambient", &Light::ambient);
    t.Validate([](Light& l, ReadContext& ctx) {
        // The negated comparison also reports NaN, which a plain intensity < 0 would let through.
        if (!(l.intensity >= 0)) ctx.Problem("intensity must be >= 0");
    });
}

void Light::WriteDraw(RenderLight& out) const {
    out.direction = transform()->Forward();
    out.color = color;
    out.intensity = intensity;
    out.ambient = ambient;
}

void Light::OnEnable() { RenderService::Get().Add(*this); }
void Light::OnDisable() { RenderService::Get().Remove(*this); }
void Light::OnDestroy() { RenderService::Get().Remove(*this); }
