/*
 * Copies a label's text, style and current position into a WorldTextDraw on request, and keeps the
 * component in RenderService from enabling until it is disabled or destroyed.
 */
#include "platform/render/TextLabel3D.h"

#include "platform/core/Transform.h"
#include "platform/data/Reflection.h"
#include "platform/render/RenderService.h"

REGISTER_COMPONENT(TextLabel3D)
void TextLabel3D::Reflect(TypeBuilder<TextLabel3D>& t) {
    t.Field("text", &TextLabel3D::text)
        .Field("size", &TextLabel3D::size)
        .Field("color", &TextLabel3D::color)
        .Field("outline", &TextLabel3D::outline)
        .Field("outlineColor", &TextLabel3D::outlineColor)
        .Field("onTop", &TextLabel3D::onTop);
    t.Method("SetText", &TextLabel3D::SetText);
    t.Validate([](TextLabel3D& l, ReadContext& ctx) {
        // The negated test also catches NaN, which `size <= 0` would let through.
        if (!(l.size > 0)) ctx.Problem("size must be > 0");
    });
}

void TextLabel3D::WriteDraw(WorldTextDraw& out) const {
    out.text = text;
    out.label = InstanceId();
    // Only the position is read from the node, so its rotation and scale do not affect the label.
    out.position = transform()->Position();
    out.size = size;
    out.color = color;
    out.outline = outline;
    out.outlineColor = outlineColor;
    out.onTop = onTop;
}

void TextLabel3D::OnEnable() { RenderService::Get().Add(*this); }
void TextLabel3D::OnDisable() { RenderService::Get().Remove(*this); }
void TextLabel3D::OnDestroy() { RenderService::Get().Remove(*this); }
