#pragma once
// The mesh textures the renderer makes for itself, by name (see DrawMaterial::texture).
// All tile seamlessly.
#include <string_view>
#include <vector>

#include "platform/render/RenderImage.h"

class ProceduralTextures {
public:
    /// "wood", "tiles", "checker", "noise", "stripes".
    static const std::vector<std::string_view>& Names();
    static bool Has(std::string_view name);
    /// Fills `out` with the texture called `name` (RGBA, straight alpha); false if unknown.
    static bool Make(std::string_view name, RenderImage& out);
};
