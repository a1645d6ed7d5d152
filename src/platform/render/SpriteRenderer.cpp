/*
 * Holds the settings of a flat sprite in the world and copies them into a WorldSpriteDraw on
 * request. Enabling the component adds it to RenderService; disabling or destroying it removes it.
 * Validation reports bad settings, while WriteDraw copies the fields without checking them again.
 */
#include "platform/render/SpriteRenderer.h"

#include "platform/core/Transform.h"
#include "platform/data/Reflection.h"
#include "platform/render/RenderService.h"
#include "platform/render/SpriteAtlas.h"

REGISTER_COMPONENT(SpriteRenderer)
void SpriteRenderer::Reflect(TypeBuilder<SpriteRenderer>& t) {
    t.Field("sprite", &SpriteRenderer::sprite)
        .Field("color", &SpriteRenderer::color)
        .Field("size", &SpriteRenderer::size)
        .Field("sliced", &SpriteRenderer::sliced)
        .Field("pixelsPerUnit", &SpriteRenderer::pixelsPerUnit);
    t.Validate([](SpriteRenderer& s, ReadContext& ctx) {
        // An empty name is allowed, since WriteDraw turns it into "white". Any other name must be
        // in the shared atlas, which this lookup creates if needed.
        if (s.sprite && !SpriteAtlas::Default().Find(s.sprite.name))
            ctx.Problem("unknown sprite \"" + s.sprite.name + "\"");
        // Written as a negated comparison so that NaN is reported too.
        if (!(s.size.x >= 0) || !(s.size.y >= 0)) ctx.Problem("size must be >= 0");
        if (!(s.pixelsPerUnit > 0)) ctx.Problem("pixelsPerUnit must be > 0");
    });
}

void SpriteRenderer::WriteDraw(WorldSpriteDraw& out) const {
    // Assigned in place, not through a temporary string: a long name then costs nothing.
    if (sprite.name.empty())
        out.sprite.assign("white");
    else
        out.sprite = sprite.name;
    out.color = color;
    out.world = transform()->LocalToWorldMatrix();
    out.size = size;
    out.sliced = sliced;
    out.pixelsPerUnit = pixelsPerUnit;
}

void SpriteRenderer::OnEnable() { RenderService::Get().Add(*this); }
void SpriteRenderer::OnDisable() { RenderService::Get().Remove(*this); }
void SpriteRenderer::OnDestroy() { RenderService::Get().Remove(*this); }
