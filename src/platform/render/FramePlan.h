#pragma once
// A RenderFrame turned into ready-to-upload arrays and an ordered list of draw calls. The
// planner (FramePlanner) does all the per-frame CPU work: batching, shadows, billboards,
// text layout and UI geometry; a backend only uploads and issues the calls. The null
// backend makes the same plan, so its counts match what the GL backend draws.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/render/RenderFrame.h"

/// Per-instance data of a mesh draw, laid out as the mesh shader reads it.
struct MeshInstance {
    float model[16];    ///< local-to-world, column-major
    float color[4];     ///< straight alpha
    float emission[4];  ///< rgb; a = 1 for unlit
    float mainST[4];    ///< main texture coordinates: uv * xy + zw
    float masks[4];     ///< xy: "_MaskTexture" offset, zw: "_EmissionTex" offset
    float flags[4];     ///< x: mask on, y: emission fill on, z: world-mapped uv
};

/// Consecutive instances of one mesh with one main texture.
struct MeshBatch {
    PrimitiveMesh mesh = PrimitiveMesh::Cube;
    int texture = 0;  ///< index into FramePlan::textures
    int first = 0;    ///< first instance
    int count = 0;
    bool transparent = false;
    /// Whether any instance uses "_MaskTexture" / "_EmissionTex". Batches are split by these
    /// so the shader can skip the work as a uniform branch (llvmpipe runs both sides of a
    /// per-instance branch).
    bool mask = false;
    bool fill = false;
};

/// A soft disc on a receiving surface.
struct ShadowInstance {
    float centre[4];  ///< world x, y, z of the disc's centre; w: darkness 0..1
    float radii[4];   ///< x: half-size along world x, y: along world z (metres)
};

/// One vertex of the world overlay (sprites, lines, particles, labels) and of the UI.
struct OverlayVertex {
    float x, y, z;       ///< world metres, or UI pixels with z = 0
    float u, v;          ///< into the sprite atlas (mode 0) or the font atlas (mode 1)
    uint8_t color[4];    ///< straight alpha
    uint8_t outline[4];  ///< text outline colour, straight alpha
    float mode;          ///< 0 sprite, 1 text
    float outlineTexels; ///< text outline radius in font-atlas texels, 0 = none
};

enum class OverlayPass : uint8_t {
    World,          ///< depth-tested, blended (ground sprites, lines, particles)
    WorldAdditive,  ///< depth-tested, added light
    WorldOnTop,     ///< over the scene (labels)
    Ui,             ///< screen pixels, over everything
};

/// Whole pixels of the drawable, origin bottom-left, inside the viewport.
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const PixelRect&) const = default;
};

struct OverlayBatch {
    OverlayPass pass = OverlayPass::World;
    bool text = false;  ///< glyphs (font atlas) rather than sprites: a separate, dearer shader
    int first = 0;  ///< first vertex
    int count = 0;  ///< vertices (triangle list)
    /// UI entries with a clip: the pixels whose centres lie inside it, never empty and never
    /// the whole viewport (such clips draw nothing, or the same as none). None: unclipped.
    std::optional<PixelRect> clip;
};

struct FramePlan {
    int width = 0, height = 0;
    Mat4 view, projection, viewProjection;
    Vec3 cameraPosition;
    Color clearColor;
    Vec3 lightDirection;  ///< normalised, the way the light travels
    Color lightColor;     ///< colour x intensity
    Color ambient;

    /// Main textures the batches use: "" is none, "#sprites" the sprite atlas, else a
    /// procedural texture name.
    std::vector<std::string> textures;
    std::vector<MeshInstance> instances;
    std::vector<MeshBatch> opaque;       ///< drawn first, in any order
    std::vector<MeshBatch> transparent;  ///< back to front, after the shadows
    std::vector<ShadowInstance> shadows;
    std::vector<OverlayVertex> overlay;
    std::vector<OverlayBatch> worldBatches;  ///< ground sprites (before transparent meshes)
    std::vector<OverlayBatch> effectBatches; ///< lines, particles, labels (after them)
    std::vector<OverlayBatch> uiBatches;

    /// The draw calls a backend issues for this plan.
    int DrawCalls() const {
        return int(opaque.size() + transparent.size() + (shadows.empty() ? 0 : 1) + worldBatches.size() +
                   effectBatches.size() + uiBatches.size());
    }
    void Clear() {
        textures.clear();
        instances.clear();
        opaque.clear();
        transparent.clear();
        shadows.clear();
        overlay.clear();
        worldBatches.clear();
        effectBatches.clear();
        uiBatches.clear();
    }
};
