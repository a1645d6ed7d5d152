#pragma once
// Vertex data of the built-in meshes, made once on the CPU. Triangles wind counter-clockwise
// as seen from outside, so back faces can be culled.
#include <cstdint>
#include <vector>

#include "platform/core/Math.h"
#include "platform/render/RenderFrame.h"

struct MeshVertex {
    Vec3 position;  ///< metres, mesh space
    Vec3 normal;    ///< unit length, pointing out
    Vec2 uv;
};

struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> indices;  ///< triangle list
    Vec3 boundsMin, boundsMax;      ///< mesh-space box around every vertex
};

class PrimitiveMeshes {
public:
    /// The mesh of `mesh`, built on first use and kept.
    static const MeshData& Get(PrimitiveMesh mesh);
    static MeshData Build(PrimitiveMesh mesh);
};
