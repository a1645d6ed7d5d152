#pragma once
// How a mesh looks, as a shared asset: many renderers point at one Material, and changing
// it changes all of them. A renderer that needs a look of its own (a crown's sweeping mask,
// a cup's fill level) asks for its private copy (MeshRenderer::material()).
//
//   {"type": "Material", "name": "Wood", "texture": "wood", "tiling": [0.25, 0.25],
//    "worldMapped": true, "color": "#e8cfa6"}
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"
#include "platform/data/Asset.h"
#include "platform/render/RenderFrame.h"

class Material : public Asset {
    COFFEE_ASSET(Material, Asset)

    Color color = Color::White();   ///< base colour; alpha < 1 draws see-through
    std::string texture;            ///< main texture name (see DrawMaterial::texture); empty: none
    Vec2 tiling = Vec2::One();      ///< repeats per texture unit (per metre when worldMapped), > 0
    bool worldMapped = false;       ///< texture follows world position, so tiles line up
    Color emission = Color::Black();  ///< added unlit light, rgb 0..1
    bool unlit = false;             ///< shows `color` as is, ignoring the light

    /// Sets the offset of a texture property ("_MainTex", "_MaskTexture", "_EmissionTex";
    /// see TextureOffset), in texture units.
    void SetTextureOffset(const std::string& property, Vec2 offset);
    /// Zero for a property never set.
    Vec2 GetTextureOffset(const std::string& property) const;
    bool HasTextureOffset(const std::string& property) const;
    const std::vector<TextureOffset>& TextureOffsets() const { return offsets_; }

    /// A new material with the same values, named "<name> (Instance)".
    std::unique_ptr<Material> Clone() const;
    /// Writes the draw description into `out`, reusing its storage.
    void WriteDraw(DrawMaterial& out) const;
    /// Writes what a material with every field at its default looks like.
    static void WriteDefaultDraw(DrawMaterial& out);

    /// Whether the renderer knows a main texture of this name (a procedural texture or a
    /// sprite); level checks use it.
    static bool IsKnownTexture(std::string_view name);

private:
    std::vector<TextureOffset> offsets_;
};
