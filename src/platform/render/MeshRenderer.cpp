/*
 * Works out what one mesh looks like for the render service, which the component joins on enable
 * and leaves on disable or destroy. Without a private copy, WriteDraw takes the shared material or
 * the defaults and lays the inline overrides on top each time. Once material() has made the
 * private copy, that copy alone decides the look.
 */
#include "platform/render/MeshRenderer.h"

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/data/Reflection.h"
#include "platform/render/RenderService.h"

REGISTER_COMPONENT(MeshRenderer)
void MeshRenderer::Reflect(TypeBuilder<MeshRenderer>& t) {
    t.Field("mesh", &MeshRenderer::mesh)
        .Field("material", &MeshRenderer::shared)
        .Field("color", &MeshRenderer::color)
        .Field("texture", &MeshRenderer::texture)
        .Field("tiling", &MeshRenderer::tiling)
        .Field("worldMapped", &MeshRenderer::worldMapped)
        .Field("emission", &MeshRenderer::emission)
        .Field("unlit", &MeshRenderer::unlit)
        .Field("castShadows", &MeshRenderer::castShadows);
    t.Validate([](MeshRenderer& r, ReadContext& ctx) {
        if (r.tiling && (!(r.tiling->x > 0) || !(r.tiling->y > 0)))
            ctx.Problem("tiling must be > 0 on both axes");
        // A set but empty texture passes: it takes the shared texture off this renderer.
        if (r.texture && !r.texture->empty() && !Material::IsKnownTexture(*r.texture))
            ctx.Problem("unknown texture \"" + *r.texture + "\"");
    });
}

// Material and DrawMaterial name these fields alike, so one function serves the private
// copy and the per-frame draw.
template <class Look>
void MeshRenderer::WriteOverrides(Look& m) const {
    if (color) m.color = *color;
    if (texture) m.texture = *texture;
    if (tiling) m.tiling = *tiling;
    // Tests presence, not the value: a set false still overrides a shared true.
    if (worldMapped) m.worldMapped = *worldMapped;
    if (emission) m.emission = *emission;
    if (unlit) m.unlit = *unlit;
}

Material* MeshRenderer::material() {
    if (!instance_) {
        if (Material* s = shared.Get()) {
            instance_ = s->Clone();
        } else {
            instance_ = std::make_unique<Material>();
            instance_->SetName(Name() + " (Instance)");
        }
        // Happens once, at creation; inline fields changed later do not reach an existing copy.
        WriteOverrides(*instance_);
    }
    return instance_.get();
}

void MeshRenderer::SetSharedMaterial(Material* m) {
    shared = m;
    // Pointers handed out by material() are invalid after this.
    instance_.reset();
}

void MeshRenderer::WriteDraw(MeshDraw& out) const {
    out.mesh = mesh;
    out.world = transform()->LocalToWorldMatrix();
    out.castsShadow = castShadows;
    DrawMaterial& d = out.material;
    if (instance_) {
        instance_->WriteDraw(d);
        // The overrides are already in the copy; writing them again would undo later changes to
        // it.
        return;
    }
    if (const Material* s = shared.Get()) {
        s->WriteDraw(d);
    } else {
        Material::WriteDefaultDraw(d);
    }
    WriteOverrides(d);
}

void MeshRenderer::OnEnable() { RenderService::Get().Add(*this); }
void MeshRenderer::OnDisable() { RenderService::Get().Remove(*this); }
void MeshRenderer::OnDestroy() { RenderService::Get().Remove(*this); }
