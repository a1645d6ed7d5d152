#include "platform/render/PrimitiveMeshes.h"

#include <array>

namespace {

// Low tessellation on purpose: the game's look is low-poly, and llvmpipe pays per vertex.
constexpr int kSegments = 16;
constexpr int kSphereSegments = 12;
constexpr int kSphereRings = 6;

class Builder {
public:
    MeshData data;

    uint16_t Vertex(Vec3 p, Vec3 n, Vec2 uv) {
        data.vertices.push_back({p, n.Normalized(), uv});
        return uint16_t(data.vertices.size() - 1);
    }

    // Orders the triangle so it faces along its vertices' normals: in this left-handed frame
    // a triangle that looks counter-clockwise from outside has Cross(b - a, c - a) pointing
    // inwards.
    void Triangle(uint16_t a, uint16_t b, uint16_t c) {
        const auto& v = data.vertices;
        Vec3 n = v[a].normal + v[b].normal + v[c].normal;
        Vec3 cross = Vec3::Cross(v[b].position - v[a].position, v[c].position - v[a].position);
        if (Vec3::Dot(cross, n) > 0) std::swap(b, c);
        data.indices.insert(data.indices.end(), {a, b, c});
    }

    void Quad(uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
        Triangle(a, b, c);
        Triangle(a, c, d);
    }

    // A flat quad with its own vertices and normal, corners in order around the face.
    void FlatQuad(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, Vec3 n) {
        Quad(Vertex(p0, n, {0, 0}), Vertex(p1, n, {1, 0}), Vertex(p2, n, {1, 1}),
             Vertex(p3, n, {0, 1}));
    }

    // A disc facing `up` (+1) or down (-1) at height y.
    void Cap(float y, float radius, float up) {
        Vec3 n{0, up, 0};
        uint16_t centre = Vertex({0, y, 0}, n, {0.5f, 0.5f});
        std::array<uint16_t, kSegments + 1> ring{};
        for (int i = 0; i <= kSegments; ++i) {
            float a = 2 * Mathf::PI * i / kSegments;
            float s = std::sin(a), c = std::cos(a);
            ring[i] = Vertex({s * radius, y, c * radius}, n, {0.5f + 0.5f * s, 0.5f + 0.5f * c});
        }
        for (int i = 0; i < kSegments; ++i) Triangle(centre, ring[i], ring[i + 1]);
    }

    // The side of a (possibly tapered) tube from (y0, r0) to (y1, r1), smooth around.
    void Side(float y0, float r0, float y1, float r1, float v0, float v1) {
        float slope = (r0 - r1) / (y1 - y0);
        for (int i = 0; i < kSegments; ++i) {
            float a0 = 2 * Mathf::PI * i / kSegments, a1 = 2 * Mathf::PI * (i + 1) / kSegments;
            Vec3 n0{std::sin(a0), slope, std::cos(a0)}, n1{std::sin(a1), slope, std::cos(a1)};
            float u0 = float(i) / kSegments, u1 = float(i + 1) / kSegments;
            uint16_t a = Vertex({n0.x * r0, y0, n0.z * r0}, n0, {u0, v0});
            uint16_t b = Vertex({n1.x * r0, y0, n1.z * r0}, n1, {u1, v0});
            uint16_t c = Vertex({n1.x * r1, y1, n1.z * r1}, n1, {u1, v1});
            uint16_t d = Vertex({n0.x * r1, y1, n0.z * r1}, n0, {u0, v1});
            if (r1 > 1e-6f)
                Quad(a, b, c, d);
            else
                Triangle(a, b, Vertex({0, y1, 0}, (n0 + n1) * 0.5f, {(u0 + u1) * 0.5f, v1}));
        }
    }

    void Finish() {
        if (data.vertices.empty()) return;
        data.boundsMin = data.boundsMax = data.vertices[0].position;
        for (const auto& v : data.vertices) {
            for (int k = 0; k < 3; ++k) {
                data.boundsMin[k] = std::min(data.boundsMin[k], v.position[k]);
                data.boundsMax[k] = std::max(data.boundsMax[k], v.position[k]);
            }
        }
    }
};

void BuildCube(Builder& b) {
    // Per face: outward normal, then the directions of u and v as seen from outside, so
    // textures on the sides stand upright.
    struct Face { Vec3 n, u, v; };
    const Face faces[] = {
        {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},   {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},   {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
    };
    const float h = 0.5f;
    for (const Face& f : faces) {
        Vec3 c = f.n * h, u = f.u * h, v = f.v * h;
        b.FlatQuad(c - u - v, c + u - v, c + u + v, c - u + v, f.n);
    }
}

// Shared vertices with smooth normals; the renderer shades spheres flat from screen-space
// derivatives, which gives the low-poly look at a quarter of the vertices of a faceted mesh.
void BuildSphere(Builder& b) {
    std::vector<std::vector<uint16_t>> grid;
    for (int r = 0; r <= kSphereRings; ++r) {
        float lat = Mathf::PI * (float(r) / kSphereRings - 0.5f);
        std::vector<uint16_t> row;
        for (int s = 0; s <= kSphereSegments; ++s) {
            float lon = 2 * Mathf::PI * s / kSphereSegments;
            Vec3 n{std::cos(lat) * std::sin(lon), std::sin(lat), std::cos(lat) * std::cos(lon)};
            row.push_back(b.Vertex(n * 0.5f, n, {float(s) / kSphereSegments, float(r) / kSphereRings}));
        }
        grid.push_back(std::move(row));
    }
    for (int r = 0; r < kSphereRings; ++r)
        for (int s = 0; s < kSphereSegments; ++s) {
            if (r > 0) b.Triangle(grid[r][s], grid[r][s + 1], grid[r + 1][s + 1]);
            if (r < kSphereRings - 1) b.Triangle(grid[r][s], grid[r + 1][s + 1], grid[r + 1][s]);
        }
}

void BuildCapsule(Builder& b) {
    // Smooth shading here: a capsule is a body or a limb, and facets on it look like noise.
    const int rings = 4;  // per hemisphere
    const float r = 0.5f;
    std::vector<std::vector<uint16_t>> grid;
    for (int i = 0; i <= 2 * rings + 1; ++i) {
        bool top = i > rings;
        int k = top ? i - 1 : i;  // latitude index 0..2*rings
        float lat = Mathf::PI * (float(k) / (2 * rings) - 0.5f);
        float yc = top ? 0.5f : -0.5f;
        std::vector<uint16_t> row;
        for (int s = 0; s <= kSegments; ++s) {
            float lon = 2 * Mathf::PI * s / kSegments;
            Vec3 n{std::cos(lat) * std::sin(lon), std::sin(lat), std::cos(lat) * std::cos(lon)};
            Vec3 p = n * r + Vec3{0, yc, 0};
            row.push_back(b.Vertex(p, n, {float(s) / kSegments, (p.y + 1.0f) * 0.5f}));
        }
        grid.push_back(std::move(row));
    }
    for (size_t i = 0; i + 1 < grid.size(); ++i)
        for (int s = 0; s < kSegments; ++s) {
            if (i == 0)
                b.Triangle(grid[i][s], grid[i + 1][s + 1], grid[i + 1][s]);
            else if (i + 2 == grid.size())
                b.Triangle(grid[i][s], grid[i][s + 1], grid[i + 1][s]);
            else
                b.Quad(grid[i][s], grid[i][s + 1], grid[i + 1][s + 1], grid[i + 1][s]);
        }
}

void BuildPlane(Builder& b, float half) {
    Vec3 n{0, 1, 0};
    b.Quad(b.Vertex({-half, 0, -half}, n, {0, 0}), b.Vertex({half, 0, -half}, n, {1, 0}),
           b.Vertex({half, 0, half}, n, {1, 1}), b.Vertex({-half, 0, half}, n, {0, 1}));
}

}  // namespace

MeshData PrimitiveMeshes::Build(PrimitiveMesh mesh) {
    Builder b;
    switch (mesh) {
        case PrimitiveMesh::Cube: BuildCube(b); break;
        case PrimitiveMesh::Sphere: BuildSphere(b); break;
        case PrimitiveMesh::Cylinder:
            b.Side(-1, 0.5f, 1, 0.5f, 0, 1);
            b.Cap(1, 0.5f, 1);
            b.Cap(-1, 0.5f, -1);
            break;
        case PrimitiveMesh::Capsule: BuildCapsule(b); break;
        case PrimitiveMesh::Cone:
            b.Side(-0.5f, 0.5f, 0.5f, 0, 0, 1);
            b.Cap(-0.5f, 0.5f, -1);
            break;
        case PrimitiveMesh::Plane: BuildPlane(b, 5.0f); break;
        case PrimitiveMesh::Quad: {
            Vec3 n{0, 0, -1};
            b.Quad(b.Vertex({-0.5f, -0.5f, 0}, n, {0, 0}), b.Vertex({0.5f, -0.5f, 0}, n, {1, 0}),
                   b.Vertex({0.5f, 0.5f, 0}, n, {1, 1}), b.Vertex({-0.5f, 0.5f, 0}, n, {0, 1}));
            break;
        }
    }
    b.Finish();
    return std::move(b.data);
}

const MeshData& PrimitiveMeshes::Get(PrimitiveMesh mesh) {
    static const std::array<MeshData, PrimitiveMeshCount> meshes = [] {
        std::array<MeshData, PrimitiveMeshCount> all;
        for (int i = 0; i < PrimitiveMeshCount; ++i) all[i] = Build(PrimitiveMesh(i));
        return all;
    }();
    int i = int(mesh);
    return meshes[(i >= 0 && i < PrimitiveMeshCount) ? i : 0];
}
