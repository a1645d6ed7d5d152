#pragma once
// Draws one built-in mesh with the node's world transform.
//
//   {"type": "MeshRenderer", "mesh": "Sphere", "material": {"asset": "Crown"},
//    "color": "#3a7040", "castShadows": true}
//
// The look is the shared `material` (white when none) with the inline fields that are set
// written over it, so a level can colour one object without making an asset for it.
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/data/Enum.h"
#include "platform/render/Material.h"
#include "platform/render/OptionalField.h"
#include "platform/render/RenderFrame.h"

// Level data names meshes as in PrimitiveMesh.
template <>
struct EnumInfo<PrimitiveMesh> {
    static constexpr bool defined = true;
    static const std::vector<std::string>& Names() {
        static const std::vector<std::string> names = {"Cube", "Sphere", "Cylinder", "Capsule",
                                                       "Cone", "Plane",  "Quad"};
        return names;
    }
};

class MeshRenderer : public Component {
    COFFEE_COMPONENT(MeshRenderer, Component)

    PrimitiveMesh mesh = PrimitiveMesh::Cube;
    Ref<Material> shared;  ///< "material" in data: the shared look; empty: plain white
    // Inline overrides of the shared material (left out: the material's value).
    std::optional<Color> color;
    std::optional<std::string> texture;
    std::optional<Vec2> tiling;
    std::optional<bool> worldMapped;
    std::optional<Color> emission;
    std::optional<bool> unlit;
    bool castShadows = true;  ///< puts a blob shadow under the mesh

    /// This renderer's own material, made on first use from the shared one with the inline
    /// overrides written in; from then on the renderer draws with it, so changes to it
    /// (colour, texture offsets) show on this object only. Never null.
    Material* material();
    /// The shared material this renderer was given (null when none). Changing it changes
    /// every renderer that shares it and has no private copy yet.
    Material* sharedMaterial() const { return shared.Get(); }
    /// Switches to another shared material and drops the private copy.
    void SetSharedMaterial(Material* m);
    bool HasPrivateMaterial() const { return instance_ != nullptr; }

    /// What this renderer draws now, written into `out` (reusing its storage).
    void WriteDraw(MeshDraw& out) const;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    int serviceSlot_ = -1;  ///< RenderService bookkeeping

private:
    template <class Look>
    void WriteOverrides(Look& look) const;
    std::unique_ptr<Material> instance_;
};
