/*
 * Holds a surface look and turns it into the DrawMaterial a renderer draws with. Reflect binds the
 * level data fields, and its check reports bad tiling and unknown texture names. Texture offsets
 * live in a small list keyed by property name and are set from code, not from data. Clone,
 * WriteDraw and WriteDefaultDraw go field by field, so a new look field has to be added to all
 * three as well as to Reflect.
 */
#include "platform/render/Material.h"

#include <algorithm>

#include "platform/data/Reflection.h"
#include "platform/render/ProceduralTextures.h"
#include "platform/render/SpriteAtlas.h"

REGISTER_ASSET(Material)
void Material::Reflect(TypeBuilder<Material>& t) {
    t.Field("color", &Material::color)
        .Field("texture", &Material::texture)
        .Field("tiling", &Material::tiling)
        .Field("worldMapped", &Material::worldMapped)
        .Field("emission", &Material::emission)
        .Field("unlit", &Material::unlit);
    t.Validate([](Material& m, ReadContext& ctx) {
        // Written as !(x > 0) so that NaN is reported too.
        if (!(m.tiling.x > 0) || !(m.tiling.y > 0)) ctx.Problem("tiling must be > 0 on both axes");
        if (!m.texture.empty() && !IsKnownTexture(m.texture))
            ctx.Problem("unknown texture \"" + m.texture + "\"");
    });
}

void Material::SetTextureOffset(const std::string& property, Vec2 offset) {
    for (TextureOffset& o : offsets_)
        if (o.property == property) {
            o.offset = offset;
            return;
        }
    // Reached when no entry matched, which keeps one entry per property.
    offsets_.push_back({property, offset});
}

Vec2 Material::GetTextureOffset(const std::string& property) const {
    for (const TextureOffset& o : offsets_)
        if (o.property == property) return o.offset;
    return {};
}

bool Material::HasTextureOffset(const std::string& property) const {
    return std::any_of(offsets_.begin(), offsets_.end(),
                       [&](const TextureOffset& o) { return o.property == property; });
}

std::unique_ptr<Material> Material::Clone() const {
    auto m = std::make_unique<Material>();
    m->SetName(Name().empty() ? std::string("Material (Instance)") : Name() + " (Instance)");
    m->color = color;
    m->texture = texture;
    m->tiling = tiling;
    m->worldMapped = worldMapped;
    m->emission = emission;
    m->unlit = unlit;
    m->offsets_ = offsets_;
    return m;
}

void Material::WriteDraw(DrawMaterial& out) const {
    out.color = color;
    out.texture = texture;
    out.tiling = tiling;
    out.worldMapped = worldMapped;
    out.offsets.Assign(offsets_);
    out.emission = emission;
    out.unlit = unlit;
}

// `out` may still hold another material's values, so every field is written, even those that end
// up empty.
void Material::WriteDefaultDraw(DrawMaterial& out) {
    out.color = Color::White();
    out.texture.clear();
    out.tiling = Vec2::One();
    out.worldMapped = false;
    out.offsets.clear();
    out.emission = Color::Black();
    out.unlit = false;
}

bool Material::IsKnownTexture(std::string_view name) {
    return ProceduralTextures::Has(name) || SpriteAtlas::Default().Find(name) != nullptr;
}
