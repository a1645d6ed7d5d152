// Recast bakes, Detour answers queries, DetourCrowd steers the agents. The whole level is
// one tile: a shop floor is small, and a single tile keeps every polygon reference valid
// for as long as the mesh lives.
#include "platform/nav/RecastNav.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Log.h"

namespace {

// Points and sizes from outside pass this test before they reach Recast or Detour. A NaN compares
// false with everything, so range checks alone would not reliably stop it.
bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
Vec3 ToVec3(const float* p) { return {p[0], p[1], p[2]}; }
void Store(Vec3 v, float* out) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}
// %g keeps six significant digits and drops trailing zeros, so 0.05f prints as "0.05" in the log
// instead of the longer decimal behind the float.
std::string Num(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
    return text;
}

// These objects come from the rcAlloc and dtAlloc functions, so each must go back through its
// matching free call and never through delete. One overload per type lets a single deleter serve
// every Owned pointer.
struct RecastFree {
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
    void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
    void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
    void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
    void operator()(dtNavMesh* p) const { dtFreeNavMesh(p); }
    void operator()(dtNavMeshQuery* p) const { dtFreeNavMeshQuery(p); }
    void operator()(dtCrowd* p) const { dtFreeCrowd(p); }
};
template <class T>
using Owned = std::unique_ptr<T, RecastFree>;

// Recast reports its own failures through the context; they go to the game's log.
class BuildContext final : public rcContext {
public:
    BuildContext() : rcContext(true) {}

protected:
    // The length arrives separately and is used to build the string. Progress and warning messages
    // are dropped; errors reach the log, which is why several early returns in BuildMesh log
    // nothing themselves.
    void doLog(const rcLogCategory category, const char* msg, const int len) override {
        if (category == RC_LOG_ERROR) Log::Error("nav: recast: " + std::string(msg, len));
    }
};

// Everything the bake rasterises, in Recast's layout. Areas here are Recast's: 0 is
// "not walkable", so our area a is stored as a + 1 until the polygons are built.
struct Geometry {
    std::vector<float> verts;
    std::vector<int> tris;
    std::vector<unsigned char> areas;
    // Obstacles are kept as outlines as well as triangles, because BuildMesh cuts them out of the
    // floor a second time, as upright prisms between minY and maxY.
    struct Footprint {
        std::vector<float> hull;  ///< convex outline on the ground, x y z per point
        float minY = 0, maxY = 0;
    };
    std::vector<Footprint> obstacles;
    float floorY = 0;     ///< height of the largest flat floor face
    float floorArea = 0;  ///< square metres of that face, 0 while there is none

    // Remembers the largest level face; `normal` is as long as the face's area (the
    // parallelogram its first edges span).
    void NoteFloor(Vec3 normal, float y) {
        const float area = normal.Magnitude();
        // The normal's y over its length is the cosine of the tilt, so 0.999 admits faces within
        // about 2.6 degrees of level that face up. The strict comparison keeps the first of two
        // equally large faces and ignores faces without area.
        if (normal.y > 0.999f * area && area > floorArea) {
            floorArea = area;
            floorY = y;
        }
    }
    int VertexCount() const { return static_cast<int>(verts.size() / 3); }
    int TriangleCount() const { return static_cast<int>(tris.size() / 3); }
    int AddVertex(Vec3 v) {
        verts.insert(verts.end(), {v.x, v.y, v.z});
        return VertexCount() - 1;
    }
};

// The outline of the points seen from above (monotone chain), counter-clockwise in x/z.
std::vector<float> GroundHull(std::array<Vec3, 8> points) {
    std::sort(points.begin(), points.end(),
              [](Vec3 a, Vec3 b) { return a.x < b.x || (a.x == b.x && a.z < b.z); });
    auto turn = [](Vec3 o, Vec3 a, Vec3 b) {
        return (a.x - o.x) * (b.z - o.z) - (a.z - o.z) * (b.x - o.x);
    };
    // Each chain can hold at most all eight points, so sixteen places are enough and the pushes
    // below need no bounds check.
    std::vector<Vec3> hull(16);
    size_t k = 0;
    // First chain, in rising x: a point is dropped when it does not make a strict left turn. The
    // "<= 0" also removes duplicates and points on a straight edge, and an upright box gives both,
    // since its top and bottom corners coincide from above.
    for (size_t i = 0; i < points.size(); ++i) {
        while (k >= 2 && turn(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
        hull[k++] = points[i];
    }
    // Second chain, walking back to the start. `lower` keeps the pops from eating into the
    // finished first chain.
    for (size_t i = points.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && turn(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
        hull[k++] = points[i];
    }
    // The walk back ends on the point it began with, so the last entry is a repeat and goes. When
    // all points coincide or lie on one line, two points remain, which AddBox then rejects as an
    // outline.
    hull.resize(k > 0 ? k - 1 : 0);
    std::vector<float> out;
    // The height is written as 0 because the area marking tests only x and z against the outline
    // and takes its height range separately.
    for (Vec3 p : hull) out.insert(out.end(), {p.x, 0.0f, p.z});
    return out;
}

// Turns one placed box into triangles, plus a footprint if it is an obstacle. All checks come
// before the first change to `geo`, so a false return leaves the geometry as it was and the bake
// can go on with the other boxes.
bool AddBox(Geometry& geo, const NavBox& box, int index, float maxSlope) {
    const std::string what = "nav: box " + std::to_string(index);
    for (float v : box.world.m) {
        if (!std::isfinite(v)) {
            Log::Error(what + " has a placement that is not a number; left out of the bake");
            return false;
        }
    }
    if (!Finite(box.center) || !Finite(box.size) || box.size.x < 0 || box.size.y < 0 ||
        box.size.z < 0) {
        Log::Error(what + " needs a finite centre and sizes >= 0; left out of the bake");
        return false;
    }
    // An obstacle's area is never used, so only walkable boxes are checked. The range also keeps
    // box.area + 1 from becoming RC_NULL_AREA for a floor.
    if (box.walkable && (box.area < 0 || box.area >= NavArea::Count)) {
        Log::Error(what + " has area " + std::to_string(box.area) + ", needs 0.." +
                   std::to_string(NavArea::Count - 1) + "; left out of the bake");
        return false;
    }
    // Corner i has bit 0 for +x, bit 1 for +y, bit 2 for +z.
    std::array<Vec3, 8> corners;
    for (int i = 0; i < 8; ++i) {
        Vec3 local = box.center + Vec3{(i & 1 ? 0.5f : -0.5f) * box.size.x,
                                       (i & 2 ? 0.5f : -0.5f) * box.size.y,
                                       (i & 4 ? 0.5f : -0.5f) * box.size.z};
        corners[i] = box.world.MultiplyPoint3x4(local);
    }
    // Each row goes round the face, so entries 0 and 2 are diagonal corners. The split into two
    // triangles and the mean height passed to NoteFloor both depend on that order.
    static constexpr int kFaces[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                         {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
    static constexpr Vec3 kOutward[6] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0},
                                         {0, 1, 0},  {0, 0, -1}, {0, 0, 1}};
    const int firstTri = geo.TriangleCount();
    const unsigned char area =
        box.walkable ? static_cast<unsigned char>(box.area + 1) : RC_NULL_AREA;
    for (int f = 0; f < 6; ++f) {
        const Vec3 q[4] = {corners[kFaces[f][0]], corners[kFaces[f][1]], corners[kFaces[f][2]],
                           corners[kFaces[f][3]]};
        Vec3 normal = Vec3::Cross(q[1] - q[0], q[2] - q[0]);
        // The normal is as long as the face's area, so this drops faces below about a millionth of
        // a square metre. A box of height 0 loses its four sides but keeps its top and bottom, and
        // the top still serves as floor.
        if (normal.SqrMagnitude() < 1e-12f) continue;  // a flat box has no side walls
        // Recast takes a face as floor by its winding; point every face out of the box,
        // whatever mirroring the placement holds.
        const bool flip = Vec3::Dot(normal, box.world.MultiplyVector(kOutward[f])) < 0;
        int v[4];
        // Corners are added anew for each face rather than shared, so the winding swap below
        // touches only this face's own four indices.
        for (int i = 0; i < 4; ++i) v[i] = geo.AddVertex(q[i]);
        // Swapping corners 1 and 3 reverses the winding and leaves 0 and 2 in place, so the
        // diagonal shared by the two triangles stays the same.
        if (flip) std::swap(v[1], v[3]);
        // The normal is negated along with the winding, so NoteFloor sees the direction the face
        // really has. A level 4 by 3 m top gives a normal of length 12, and that beats a 10 square
        // metre floor noted earlier.
        if (box.walkable) geo.NoteFloor(flip ? -normal : normal, (q[0].y + q[2].y) * 0.5f);
        geo.tris.insert(geo.tris.end(), {v[0], v[1], v[2], v[0], v[2], v[3]});
        geo.areas.insert(geo.areas.end(), {area, area});
    }
    const int added = geo.TriangleCount() - firstTri;
    if (box.walkable) {
        rcContext quiet(false);
        // Faces steeper than maxSlope, and with them the sides and the underside of a level box,
        // get area 0. They are still rasterised and so still block. The offsets limit the call to
        // this box's triangles; earlier ones were already judged.
        rcClearUnwalkableTriangles(&quiet, maxSlope, geo.verts.data(), geo.VertexCount(),
                                   geo.tris.data() + firstTri * 3, added,
                                   geo.areas.data() + firstTri);
    } else {
        Geometry::Footprint fp;
        fp.hull = GroundHull(corners);
        fp.minY = fp.maxY = corners[0].y;
        for (Vec3 c : corners) {
            fp.minY = std::min(fp.minY, c.y);
            fp.maxY = std::max(fp.maxY, c.y);
        }
        // Nine floats are three points, the least that encloses ground. A box that is a line or a
        // point from above has no footprint to cut, though its triangles are still rasterised.
        if (fp.hull.size() >= 9) geo.obstacles.push_back(std::move(fp));
    }
    return true;
}

// Works like AddBox for a triangle list: everything is validated first, so a refused mesh adds
// nothing. The winding is taken as given here, so a floor whose triangles face down is cleared as
// unwalkable below.
bool AddTriangles(Geometry& geo, const NavTriangles& mesh, int index, float maxSlope) {
    const std::string what = "nav: mesh " + std::to_string(index);
    if (mesh.indices.size() % 3 != 0) {
        Log::Error(what + " has " + std::to_string(mesh.indices.size()) +
                   " indices, not a multiple of 3; left out of the bake");
        return false;
    }
    if (mesh.area < 0 || mesh.area >= NavArea::Count) {
        Log::Error(what + " has area " + std::to_string(mesh.area) + ", needs 0.." +
                   std::to_string(NavArea::Count - 1) + "; left out of the bake");
        return false;
    }
    for (size_t i = 0; i < mesh.vertices.size(); ++i) {
        if (!Finite(mesh.vertices[i])) {
            Log::Error(what + " vertex " + std::to_string(i) +
                       " is not a number; left out of the bake");
            return false;
        }
    }
    // Every index is checked up front because the loops below, and later Recast, read vertices
    // through them without any bounds check of their own.
    for (size_t i = 0; i < mesh.indices.size(); ++i) {
        const int v = mesh.indices[i];
        if (v < 0 || static_cast<size_t>(v) >= mesh.vertices.size()) {
            Log::Error(what + " index " + std::to_string(i) + " is " + std::to_string(v) +
                       ", needs 0.." + std::to_string(mesh.vertices.size()) +
                       " (exclusive); left out of the bake");
            return false;
        }
    }
    // The mesh counts its vertices from 0 but shares one array with the pieces added before it.
    // With 24 vertices already stored, its index 2 becomes 26.
    const int base = geo.VertexCount();
    const int firstTri = geo.TriangleCount();
    for (Vec3 v : mesh.vertices) geo.AddVertex(v);
    for (size_t i = 0; i < mesh.indices.size(); i += 3) {
        const Vec3 a = mesh.vertices[mesh.indices[i]], b = mesh.vertices[mesh.indices[i + 1]],
                   c = mesh.vertices[mesh.indices[i + 2]];
        geo.NoteFloor(Vec3::Cross(b - a, c - a), (a.y + b.y + c.y) / 3.0f);
        geo.tris.insert(geo.tris.end(), {base + mesh.indices[i], base + mesh.indices[i + 1],
                                         base + mesh.indices[i + 2]});
    }
    // resize fills in only the new entries, so the areas of earlier pieces survive, including
    // those already cleared for their slope.
    geo.areas.resize(geo.tris.size() / 3, static_cast<unsigned char>(mesh.area + 1));
    rcContext quiet(false);
    rcClearUnwalkableTriangles(&quiet, maxSlope, geo.verts.data(), geo.VertexCount(),
                               geo.tris.data() + firstTri * 3, geo.TriangleCount() - firstTri,
                               geo.areas.data() + firstTri);
    return true;
}

// Goes through every rule instead of stopping at the first failure, so one attempt logs all the
// bad settings. The cell sizes need a lower limit above 0 because BuildMesh divides by them.
bool CheckSettings(const NavBakeSettings& s) {
    struct Rule {
        const char* name;
        float value, lo, hi;
        bool loOpen;
    };
    const Rule rules[] = {
        {"agentRadius", s.agentRadius, 0, 100, false},
        {"agentHeight", s.agentHeight, 0, 100, true},
        {"agentMaxClimb", s.agentMaxClimb, 0, 100, false},
        {"agentMaxSlope", s.agentMaxSlope, 0, 89, false},
        {"cellSize", s.cellSize, 0.05f, 2, false},
        {"cellHeight", s.cellHeight, 0.05f, 2, false},
        {"minRegionArea", s.minRegionArea, 0, 1e6f, false},
        {"mergeRegionArea", s.mergeRegionArea, 0, 1e6f, false},
        {"maxEdgeLength", s.maxEdgeLength, 0, 1e4f, false},
    };
    bool ok = true;
    for (const Rule& r : rules) {
        // The finite test comes first and turns away NaN and infinity. With loOpen the lower limit
        // itself is refused: an agentHeight of 0 fails, while an agentRadius of 0 passes and
        // simply means no erosion.
        const bool inRange = std::isfinite(r.value) && (r.loOpen ? r.value > r.lo : r.value >= r.lo) &&
                             r.value <= r.hi;
        if (!inRange) {
            Log::Error(std::string("nav: bake setting ") + r.name + " is " + Num(r.value) +
                       ", needs " + Num(r.lo) + (r.loOpen ? " (exclusive)" : "") + ".." +
                       Num(r.hi) + "; bake refused");
            ok = false;
        }
    }
    return ok;
}

// A null mesh is how BuildMesh reports failure. The bounds are those of the baked polygon mesh,
// and Nearest uses them to clip its searches.
struct BakedMesh {
    Owned<dtNavMesh> mesh;
    Vec3 boundsMin, boundsMax;
};

// Runs the Recast chain from triangles to heightfield, compact heightfield, regions, contours and
// polygons, then packs the result into one Detour tile. Each stage reads the one before it, so the
// order is fixed. Any failure returns an empty BakedMesh, and the Owned pointers release whatever
// was built so far.
BakedMesh BuildMesh(const Geometry& geo, const NavBakeSettings& s) {
    rcConfig cfg{};
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.agentMaxSlope;
    // Metres become whole cells, rounded so the agent is never assumed smaller or more able than
    // it is. Height 1.75 with cells of 0.5 gives 4, a climb of 0.4 with cells of 0.25 gives 1, and
    // a radius of 0.3 with cells of 0.25 gives 2.
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
    // A length of 0, or one shorter than a cell, comes out as 0, which tells Recast not to split
    // long border edges.
    cfg.maxEdgeLen = static_cast<int>(s.maxEdgeLength / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    // Square metres become a count of cells: 2 square metres at a cell size of 0.25 are 2 / 0.0625
    // = 32 cells.
    cfg.minRegionArea = static_cast<int>(s.minRegionArea / (cfg.cs * cfg.cs));
    cfg.mergeRegionArea = static_cast<int>(s.mergeRegionArea / (cfg.cs * cfg.cs));
    // Six is the most vertices a Detour polygon can hold, so a larger value here would make the
    // tile fail to pack.
    cfg.maxVertsPerPoly = 6;
    cfg.detailSampleDist = 6 * cfg.cs;
    cfg.detailSampleMaxError = cfg.ch;
    rcCalcBounds(geo.verts.data(), geo.VertexCount(), cfg.bmin, cfg.bmax);
    // The grid is counted in doubles first: a box placed absurdly far away would overflow
    // Recast's int cell counts and slip past the size limit below as a small or negative grid.
    constexpr double kMaxCells = 4096.0 * 4096.0;
    const double cellsX = std::ceil((double(cfg.bmax[0]) - cfg.bmin[0]) / cfg.cs);
    const double cellsZ = std::ceil((double(cfg.bmax[2]) - cfg.bmin[2]) / cfg.cs);
    const double spanY = double(cfg.bmax[1]) - cfg.bmin[1];
    // Finite placements can still multiply out to infinite corners, so the spans are tested before
    // they are compared. Returning here also keeps the float to int conversions in rcCalcGridSize
    // within range.
    if (!std::isfinite(cellsX) || !std::isfinite(cellsZ) || !std::isfinite(spanY) ||
        cellsX * cellsZ > kMaxCells || spanY / cfg.ch > 65535.0) {
        Log::Error("nav: the level spans " + Num(float(cellsX)) + " x " + Num(float(cellsZ)) +
                   " cells of " + Num(cfg.cs) + " m and " + Num(float(spanY)) +
                   " m in height, too much to bake; something is placed far from the rest");
        return {};
    }
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    // Recast rounds each surface up to the next cell boundary, so a floor would float up
    // to a cell above where it is. Lining the cells up with the main floor puts that one
    // exactly where it is (and others on whole cells above or below it).
    if (geo.floorArea > 0) {
        // The extra cell keeps the new bottom below all geometry. With bmin 0, floor 0.5 and ch
        // 0.2, ceil(2.5) + 1 = 4 cells, so bmin becomes 0.5 - 0.8 + 0.002 = -0.298. The floor then
        // lies 3.99 cells up, rounds to 4 and ends at 0.502. Without the hundredth of a cell,
        // float error could push it over the boundary and a whole cell too high.
        const float cells = std::ceil((geo.floorY - cfg.bmin[1]) / cfg.ch) + 1.0f;
        cfg.bmin[1] = geo.floorY - cells * cfg.ch + 0.01f * cfg.ch;
    }

    BuildContext ctx;
    Owned<rcHeightfield> solid(rcAllocHeightfield());
    if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax,
                                       cfg.cs, cfg.ch))
        return {};
    if (!rcRasterizeTriangles(&ctx, geo.verts.data(), geo.VertexCount(), geo.tris.data(),
                              geo.areas.data(), geo.TriangleCount(), *solid, cfg.walkableClimb))
        return {};
    // This filter has to run first. It makes low steps walkable again when they are within the
    // climb height of walkable ground, and run later it could undo what the ledge and headroom
    // filters remove.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    Owned<rcCompactHeightfield> chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid,
                                           *chf))
        return {};
    // The compact heightfield holds its own copy of the open space, so the solid one can go now to
    // lower the peak memory of the bake.
    solid.reset();
    // Obstacles are cut before the erosion so the mesh keeps an agent radius from them
    // too, even from those low enough to be stepped onto. The top is rounded up a cell,
    // as the rasteriser rounds the obstacle's surface.
    for (const Geometry::Footprint& fp : geo.obstacles) {
        // The range starts a climb height below the obstacle, so the floor under one that hovers
        // slightly is cut too. An obstacle from 0 to 0.3 with a climb of 0.4 and ch 0.2 clears
        // every surface between -0.4 and 0.5.
        rcMarkConvexPolyArea(&ctx, fp.hull.data(), static_cast<int>(fp.hull.size() / 3),
                             fp.minY - s.agentMaxClimb, fp.maxY + cfg.ch, RC_NULL_AREA, *chf);
    }
    // Shrinks the walkable area by the agent's radius, so later code can treat an agent as a point
    // on the mesh. It must come before the distance field and the regions, which are computed from
    // what is left.
    if (cfg.walkableRadius > 0 && !rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return {};
    if (!rcBuildDistanceField(&ctx, *chf)) return {};
    // The border size of 0 fits a level of one tile, which has no neighbours to line its edges up
    // with. Regions need the distance field built just above.
    if (!rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) return {};

    Owned<rcContourSet> contours(rcAllocContourSet());
    if (!contours ||
        !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *contours))
        return {};
    if (contours->nconts == 0) {
        Log::Error("nav: no walkable floor is left once walls, obstacles and the agent radius "
                   "are taken off; bake refused");
        return {};
    }
    Owned<rcPolyMesh> polys(rcAllocPolyMesh());
    if (!polys || !rcBuildPolyMesh(&ctx, *contours, cfg.maxVertsPerPoly, *polys)) return {};
    Owned<rcPolyMeshDetail> detail(rcAllocPolyMeshDetail());
    if (!detail || !rcBuildPolyMeshDetail(&ctx, *polys, *chf, cfg.detailSampleDist,
                                          cfg.detailSampleMaxError, *detail))
        return {};
    chf.reset();
    contours.reset();
    if (polys->npolys == 0) {
        Log::Error("nav: the bake produced no walkable polygons; bake refused");
        return {};
    }
    // Polygons store vertex numbers in 16 bits, with 0xffff kept to mean "none", so larger meshes
    // cannot be expressed in one tile.
    if (polys->nverts >= 0xffff) {
        Log::Error("nav: the mesh has " + std::to_string(polys->nverts) +
                   " vertices, more than one tile holds; raise cellSize");
        return {};
    }
    // Back to our areas; the filters select polygons by flag bit, one bit per area.
    for (int i = 0; i < polys->npolys; ++i) {
        if (polys->areas[i] == RC_NULL_AREA) continue;
        // Undoes the + 1 from AddBox and AddTriangles. A stored 3 is area 2 and gets flag 1 << 2 =
        // 4, so an area mask with bit 2 set lets agents onto it. The flags are 16 bits wide, which
        // is why area masks are cut to 0xffff elsewhere.
        const int area = polys->areas[i] - 1;
        polys->areas[i] = static_cast<unsigned char>(area);
        polys->flags[i] = static_cast<unsigned short>(1u << area);
    }

    dtNavMeshCreateParams params{};
    params.verts = polys->verts;
    params.vertCount = polys->nverts;
    params.polys = polys->polys;
    params.polyAreas = polys->areas;
    params.polyFlags = polys->flags;
    params.polyCount = polys->npolys;
    params.nvp = polys->nvp;
    params.detailMeshes = detail->meshes;
    params.detailVerts = detail->verts;
    params.detailVertsCount = detail->nverts;
    params.detailTris = detail->tris;
    params.detailTriCount = detail->ntris;
    // Detour wants these three in metres, so they come from the settings and not from the cell
    // counts in cfg.
    params.walkableHeight = s.agentHeight;
    params.walkableRadius = s.agentRadius;
    params.walkableClimb = s.agentMaxClimb;
    rcVcopy(params.bmin, polys->bmin);
    rcVcopy(params.bmax, polys->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    // The tree lets queryPolygons skip whole groups of polygons outside its box; Nearest goes
    // through that call for every lookup.
    params.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&params, &data, &size)) {
        Log::Error("nav: Detour could not pack the baked polygons; bake refused");
        return {};
    }
    Owned<dtNavMesh> mesh(dtAllocNavMesh());
    // With DT_TILE_FREE_DATA the mesh owns the buffer once the tile is in and frees it with
    // itself. On failure nobody has taken it, so the buffer is freed by hand below.
    if (!mesh || dtStatusFailed(mesh->init(data, size, DT_TILE_FREE_DATA))) {
        dtFree(data);
        Log::Error("nav: Detour could not load the baked mesh; bake refused");
        return {};
    }
    return {std::move(mesh), ToVec3(polys->bmin), ToVec3(polys->bmax)};
}

// The nearest point over every polygon the filter passes, measured as a true distance:
// Detour's own nearest-polygon search looks inside a box and favours polygons below.
class NearestCollector final : public dtPolyQuery {
public:
    // Starts with the squared limit as the distance to beat, so nothing farther than maxDistance
    // is ever accepted. The query is held by reference and must outlive the collector, which lives
    // only for one call of Nearest.
    NearestCollector(const dtNavMeshQuery& query, const float* pos, float maxDistance)
        : query_(query), best2_(maxDistance * maxDistance) {
        dtVcopy(pos_, pos);
    }
    // Detour hands over the polygons in batches, so the best hit is kept in members across calls.
    // A polygon whose closest point cannot be computed is passed over and the search goes on.
    void process(const dtMeshTile*, dtPoly**, dtPolyRef* refs, int count) override {
        for (int i = 0; i < count; ++i) {
            float closest[3];
            bool over = false;
            if (dtStatusFailed(query_.closestPointOnPoly(refs[i], pos_, closest, &over)))
                continue;
            const float d2 = dtVdistSqr(closest, pos_);
            // Until something is found, a tie with the limit counts too. With maxDistance 0 and a
            // point exactly on the mesh, d2 is 0 and best2_ is 0; a strict comparison alone would
            // miss it.
            if (d2 < best2_ || (ref == 0 && d2 <= best2_)) {
                best2_ = d2;
                ref = refs[i];
                dtVcopy(point, closest);
            }
        }
    }
    dtPolyRef ref = 0;
    float point[3] = {0, 0, 0};

private:
    const dtNavMeshQuery& query_;
    float pos_[3];
    float best2_;
};

struct MeshPoint {
    dtPolyRef ref;
    Vec3 point;
};

// Smallest crowd ever set up, so a handful of agents can come and go without a rebuild.
constexpr int kMinCrowd = 8;
// Size of the node pool a path search works in. A search that uses it up ends early with a path
// that does not reach the goal, which FindPath reports as partial.
constexpr int kQueryNodes = 2048;
constexpr int kAllAreasFilter = 0;
constexpr int kPathPolys = 256;  // polygons of one planned path: a shop is far smaller

class RecastNav final : public NavServer {
public:
    // Puts the mask with every area at index 0, the entry kAllAreasFilter names. New slots start
    // on it, and FilterFor falls back to it.
    RecastNav() { filterMasks_.push_back(0xffff); }

    bool Bake(const NavBakeSource& source, const NavBakeSettings& settings) override;
    void Clear() override;
    bool HasMesh() const override { return mesh_ != nullptr; }
    std::vector<Vec3> MeshTriangles() const override;
    std::optional<Vec3> SamplePosition(Vec3 position, float maxDistance,
                                       uint32_t areaMask) const override;
    NavPathStatus FindPath(Vec3 from, Vec3 to, std::vector<Vec3>& corners,
                           uint32_t areaMask) const override;

    NavAgentId AddAgent(Vec3 position, const NavAgentParams& params) override;
    void RemoveAgent(NavAgentId agent) override;
    bool IsValid(NavAgentId agent) const override { return Find(agent) != nullptr; }
    int AgentCount() const override { return used_; }
    void SetAgentParams(NavAgentId agent, const NavAgentParams& params) override;
    NavAgentParams AgentParams(NavAgentId agent) const override {
        const Slot* s = Find(agent);
        return s ? s->params : NavAgentParams{};
    }
    bool SetDestination(NavAgentId agent, Vec3 destination) override;
    void ResetPath(NavAgentId agent) override;
    void SetStopped(NavAgentId agent, bool stopped) override;
    bool IsStopped(NavAgentId agent) const override {
        const Slot* s = Find(agent);
        return s && s->stopped;
    }
    bool Warp(NavAgentId agent, Vec3 position) override;
    Vec3 Position(NavAgentId agent) const override {
        const Slot* s = Find(agent);
        return s ? s->position : Vec3{};
    }
    Vec3 Velocity(NavAgentId agent) const override {
        const Slot* s = Find(agent);
        return s ? s->velocity : Vec3{};
    }
    Vec3 Destination(NavAgentId agent) const override {
        const Slot* s = Find(agent);
        return s && s->hasTarget ? s->target : Vec3{};
    }
    bool HasPath(NavAgentId agent) const override {
        const Slot* s = Find(agent);
        return s && s->hasTarget;
    }
    bool PathPending(NavAgentId agent) const override {
        const Slot* s = Find(agent);
        return s && s->pending;
    }
    NavPathStatus PathStatus(NavAgentId agent) const override {
        const Slot* s = Find(agent);
        return s ? s->status : NavPathStatus::None;
    }
    float RemainingDistance(NavAgentId agent) const override;
    // Agents without a crowd index still have an id, parameters and a position, but they do not
    // move until a bake, a warp or a rebuild of the crowd places them.
    bool IsOnNavMesh(NavAgentId agent) const override {
        const Slot* s = Find(agent);
        return s && s->crowdIndex >= 0;
    }
    void Update(float dt) override;
    int CrowdCapacity() const override { return crowdCapacity_; }

private:
    // The server's own record of an agent. It outlives the crowd, which is thrown away on each
    // bake and each change of capacity, so whatever must survive a rebuild has to live here and
    // not in dtCrowdAgent.
    struct Slot {
        // Counts the reuses of this slot. It starts at 1 because Find treats 0 as "no agent",
        // which makes a default id invalid.
        uint32_t generation = 1;
        bool used = false;
        NavAgentParams params;
        int filter = kAllAreasFilter;
        int crowdIndex = -1;  ///< -1 while off the mesh
        Vec3 position, velocity;
        bool hasTarget = false;  ///< a destination is set (and not given up)
        Vec3 requested;          ///< the destination as asked for
        Vec3 target;             ///< where the path ends, on the mesh
        bool pending = false, stopped = false, arrived = false;
        bool avoiding = false;  ///< steering around neighbours
        NavPathStatus status = NavPathStatus::None;
        // A cache filled by the const RemainingDistance. Code that moves the agent or changes its
        // path has to clear remainingKnown, or callers would read an outdated length.
        mutable float remaining = 0;
        mutable bool remainingKnown = false;
    };

    Slot* Find(NavAgentId id) {
        // Adding const, searching and casting it away again is sound because the slots belong to
        // this non-const object. It keeps the rules for a valid id in one place.
        return const_cast<Slot*>(static_cast<const RecastNav*>(this)->Find(id));
    }
    const Slot* Find(NavAgentId id) const {
        if (id.generation == 0 || id.index >= slots_.size()) return nullptr;
        const Slot& s = slots_[id.index];
        // The generation test turns away ids kept from an agent that was removed, even after the
        // slot has been given to a new one.
        return s.used && s.generation == id.generation ? &s : nullptr;
    }
    Slot* FindOrComplain(NavAgentId id, const char* call) {
        Slot* s = Find(id);
        if (!s) Log::Error(std::string("nav: ") + call + " on an agent that no longer exists");
        return s;
    }
    static NavAgentParams Checked(const NavAgentParams& p);
    int FilterFor(uint32_t areaMask);
    std::optional<MeshPoint> Nearest(Vec3 pos, float maxDistance, const dtQueryFilter& f) const;
    std::optional<MeshPoint> NearestAnywhere(Vec3 pos, const dtQueryFilter& f) const;
    dtCrowdAgentParams CrowdParams(const Slot& s) const;
    void ApplyParams(Slot& s);
    void Halt(Slot& s);
    // used_ must already include the agent being placed, so with 8 agents in a crowd of 8 this
    // still holds, and the ninth fails it. The radius matters because the crowd was set up for the
    // largest radius known at the time.
    bool CrowdFits(float radius) const {
        return crowd_ && used_ <= crowdCapacity_ && radius <= crowdRadius_;
    }
    void PlaceAgent(Slot& s, bool report);
    bool AddToCrowd(Slot& s, bool report);
    void RebuildCrowd(bool report);
    void RequestPath(Slot& s);
    void Steer(Slot& s, dtCrowdAgent& ag);
    float PathLength(const dtCrowdAgent& ag) const;

    // Declared in this order so the crowd and the query go before the mesh they refer to.
    Owned<dtNavMesh> mesh_;
    Owned<dtNavMeshQuery> query_;
    Owned<dtCrowd> crowd_;
    Vec3 meshMin_, meshMax_;
    int crowdCapacity_ = 0;
    float crowdRadius_ = 0;
    std::vector<Slot> slots_;
    std::vector<uint32_t> freeSlots_;
    int used_ = 0;
    // The position in this list is also the filter's index in the crowd and the value in
    // Slot::filter. Entries are never removed or moved, since that would quietly change which
    // areas other agents may use.
    std::vector<uint32_t> filterMasks_;  ///< include flags of each crowd filter
    // Scratch buffers kept between calls to save allocations. Const queries write to them, so two
    // queries must not run at the same time on one server.
    mutable std::vector<float> straight_;
    mutable std::vector<dtPolyRef> polys_;
};

// ---- mesh ---------------------------------------------------------------------------

bool RecastNav::Bake(const NavBakeSource& source, const NavBakeSettings& settings) {
    if (!CheckSettings(settings)) return false;
    Geometry geo;
    bool anyFloor = false;
    for (size_t i = 0; i < source.boxes.size(); ++i) {
        if (AddBox(geo, source.boxes[i], static_cast<int>(i), settings.agentMaxSlope))
            anyFloor |= source.boxes[i].walkable;
    }
    for (size_t i = 0; i < source.meshes.size(); ++i) {
        if (AddTriangles(geo, source.meshes[i], static_cast<int>(i), settings.agentMaxSlope))
            anyFloor |= !source.meshes[i].indices.empty();
    }
    // A box so far out that float steps swallow its size adds no faces at all.
    if (!anyFloor || geo.VertexCount() == 0) {
        Log::Error("nav: nothing walkable to bake (no floor boxes or triangles); bake refused");
        return false;
    }
    BakedMesh baked = BuildMesh(geo, settings);
    if (!baked.mesh) return false;
    Owned<dtNavMeshQuery> query(dtAllocNavMeshQuery());
    if (!query || dtStatusFailed(query->init(baked.mesh.get(), kQueryNodes))) {
        Log::Error("nav: Detour could not set up queries on the baked mesh; bake refused");
        return false;
    }
    // The crowd goes before the mesh is replaced because it holds pointers into it, and the query
    // is swapped before the mesh for the same reason. The crowd indices are void from here on.
    crowd_.reset();
    crowdCapacity_ = 0;
    for (Slot& s : slots_) s.crowdIndex = -1;
    query_ = std::move(query);
    mesh_ = std::move(baked.mesh);
    meshMin_ = baked.boundsMin;
    meshMax_ = baked.boundsMax;
    for (Slot& s : slots_) {
        // Paths on the old mesh mean nothing now, so agents on their way are marked as waiting.
        // Until the new path is ready, RemainingDistance gives them the straight distance.
        if (s.used && s.hasTarget && !s.arrived) s.pending = true;
    }
    // Puts the agents on the new mesh and asks for their paths again. Those with no walkable point
    // near them are logged and stay off the mesh, keeping their ids.
    if (used_ > 0) RebuildCrowd(true);
    return true;
}

// Drops the mesh but keeps the agents with their parameters, positions and destinations, so a
// later Bake can place them and send them on. The filter masks stay as well, since the slots refer
// to them by index.
void RecastNav::Clear() {
    crowd_.reset();
    crowdCapacity_ = 0;
    crowdRadius_ = 0;
    query_.reset();
    mesh_.reset();
    for (Slot& s : slots_) {
        s.crowdIndex = -1;
        s.velocity = {};
    }
}

std::vector<Vec3> RecastNav::MeshTriangles() const {
    std::vector<Vec3> out;
    if (!mesh_) return out;
    const dtNavMesh& nav = *mesh_;
    for (int t = 0; t < nav.getMaxTiles(); ++t) {
        const dtMeshTile* tile = nav.getTile(t);
        if (!tile || !tile->header) continue;
        for (int i = 0; i < tile->header->polyCount; ++i) {
            const dtPoly& poly = tile->polys[i];
            if (poly.getType() == DT_POLYTYPE_OFFMESH_CONNECTION) continue;
            const dtPolyDetail& pd = tile->detailMeshes[i];
            for (int j = 0; j < pd.triCount; ++j) {
                // Each detail triangle takes four bytes: three corner numbers and one of edge
                // flags. Corner numbers below the polygon's vertex count name its own vertices,
                // the rest its extra detail vertices. For a four-sided polygon, 5 means detail
                // vertex vertBase + 1.
                const unsigned char* tri = &tile->detailTris[(pd.triBase + j) * 4];
                for (int k = 0; k < 3; ++k) {
                    const float* v = tri[k] < poly.vertCount
                                         ? &tile->verts[poly.verts[tri[k]] * 3]
                                         : &tile->detailVerts[(pd.vertBase + tri[k] - poly.vertCount) * 3];
                    out.push_back(ToVec3(v));
                }
            }
        }
    }
    return out;
}

std::optional<MeshPoint> RecastNav::Nearest(Vec3 pos, float maxDistance,
                                            const dtQueryFilter& f) const {
    // Returns the closest point on any polygon the filter passes, or nothing when none lies within
    // maxDistance or there is no mesh. Placement, sampling and path ends all go through here.
    if (!query_) return std::nullopt;
    // Detour walks every tile cell the query box covers, mesh or not: a box reaching far
    // past the mesh (a point or a radius of a few kilometres) would take minutes. Only the
    // part of the box over the mesh can hold a polygon.
    // Detour's own distance sums overflow for a point of 1e30, so a point farther than
    // a kilometre off the mesh is measured from a kilometre off, in the same place round it.
    constexpr float kFarOff = 1000.0f;
    float center[3], half[3], from[3];
    for (int i = 0; i < 3; ++i) from[i] = std::clamp(pos[i], meshMin_[i] - kFarOff, meshMax_[i] + kFarOff);
    for (int i = 0; i < 3; ++i) {
        // Clips the search box to the mesh with a metre to spare. For a mesh from x 0 to 20, a
        // point at 25 and a distance of 10, lo is 15 and hi is 21, so the box is centred on 18
        // with a half size of 3.
        const float lo = std::max(pos[i] - maxDistance, meshMin_[i] - 1.0f);
        const float hi = std::min(pos[i] + maxDistance, meshMax_[i] + 1.0f);
        // The box misses the mesh on this axis, so no polygon can be in reach. Written as a
        // negation so that a NaN bound ends here too.
        if (!(lo <= hi)) return std::nullopt;
        center[i] = 0.5f * (lo + hi);
        half[i] = 0.5f * (hi - lo);
    }
    // The box reaches into corners farther away than maxDistance, so it only preselects; the
    // collector does the real distance test.
    NearestCollector collector(*query_, from, maxDistance);
    query_->queryPolygons(center, half, &f, &collector);
    if (collector.ref == 0) return std::nullopt;
    return MeshPoint{collector.ref, ToVec3(collector.point)};
}

std::optional<MeshPoint> RecastNav::NearestAnywhere(Vec3 pos, const dtQueryFilter& f) const {
    // Most points are near the mesh, so the small and cheap search goes first and the whole mesh
    // is looked at only when that finds nothing.
    if (auto near = Nearest(pos, kPlacementRange, f)) return near;
    // Far off: a sphere that holds the whole mesh.
    Vec3 far;
    for (int i = 0; i < 3; ++i)
        far[i] = std::max(std::fabs(pos[i] - meshMin_[i]), std::fabs(pos[i] - meshMax_[i]));
    // `far` holds the larger distance to the two bounds on each axis, so its length reaches the
    // farthest corner of the mesh. Coming back empty therefore means no polygon passes the filter,
    // not that the point is too far away.
    return Nearest(pos, far.Magnitude() + 1.0f, f);
}

std::optional<Vec3> RecastNav::SamplePosition(Vec3 position, float maxDistance,
                                              uint32_t areaMask) const {
    // Bad numbers are a caller's error and get logged. Having no mesh or an empty area mask is an
    // ordinary "nothing found" and stays silent.
    if (!Finite(position) || !std::isfinite(maxDistance) || maxDistance < 0) {
        Log::Error("nav: SamplePosition needs a finite position and a maxDistance >= 0");
        return std::nullopt;
    }
    if (!mesh_ || (areaMask & 0xffff) == 0) return std::nullopt;
    dtQueryFilter filter;
    filter.setIncludeFlags(static_cast<unsigned short>(areaMask & 0xffff));
    if (auto hit = Nearest(position, maxDistance, filter)) return hit->point;
    return std::nullopt;
}

// Plans a path without any agent. `from` must be within kPlacementRange of the mesh, while `to`
// may lie anywhere and is moved to the nearest allowed point. `corners` is emptied first, so an
// Invalid result never leaves old points in it.
NavPathStatus RecastNav::FindPath(Vec3 from, Vec3 to, std::vector<Vec3>& corners, uint32_t areaMask) const {
    corners.clear();
    if (!mesh_ || !Finite(from) || !Finite(to) || (areaMask & 0xffff) == 0) return NavPathStatus::Invalid;
    dtQueryFilter filter;
    filter.setIncludeFlags(static_cast<unsigned short>(areaMask & 0xffff));
    auto start = Nearest(from, kPlacementRange, filter);
    auto end = NearestAnywhere(to, filter);
    if (!start || !end) return NavPathStatus::Invalid;
    float a[3], b[3];
    Store(start->point, a);
    Store(end->point, b);
    polys_.resize(kPathPolys);
    int count = 0;
    const dtStatus status = query_->findPath(start->ref, end->ref, a, b, &filter, polys_.data(), &count, kPathPolys);
    if (dtStatusFailed(status) || count == 0) return NavPathStatus::Invalid;
    // A path cut short by the corridor's length ends at its last polygon, not at `to`.
    const bool partial = dtStatusDetail(status, DT_PARTIAL_RESULT) || polys_[size_t(count - 1)] != end->ref;
    // The goal is not in the last polygon reached, so the end moves to the closest point that is.
    // The straight path below has to end inside the corridor it is given.
    if (partial) query_->closestPointOnPoly(polys_[size_t(count - 1)], b, b, nullptr);
    // `count` polygons in a row share count - 1 edges. A turn at each of them plus the start and
    // the end fits in count + 2 points.
    const int maxPoints = count + 2;
    straight_.resize(static_cast<size_t>(maxPoints) * 3);
    int points = 0;
    query_->findStraightPath(a, b, polys_.data(), count, straight_.data(), nullptr, nullptr, &points, maxPoints);
    for (int i = 0; i < points; ++i) corners.push_back(ToVec3(&straight_[size_t(i) * 3]));
    if (corners.empty()) return NavPathStatus::Invalid;
    return partial ? NavPathStatus::Partial : NavPathStatus::Complete;
}

// ---- agents -------------------------------------------------------------------------

NavAgentParams RecastNav::Checked(const NavAgentParams& p) {
    NavAgentParams out = p;
    const NavAgentParams d;
    auto check = [](float& v, float fallback, bool ok, const char* name, const char* need) {
        if (ok && std::isfinite(v)) return;
        Log::Error(std::string("nav: agent ") + name + " is " + Num(v) + ", needs " + need +
                   "; using " + Num(fallback));
        v = fallback;
    };
    check(out.radius, d.radius, p.radius > 0, "radius", "> 0");
    check(out.height, d.height, p.height > 0, "height", "> 0");
    check(out.speed, d.speed, p.speed >= 0, "speed", ">= 0");
    check(out.acceleration, d.acceleration, p.acceleration > 0, "acceleration", "> 0");
    check(out.angularSpeed, d.angularSpeed, p.angularSpeed >= 0, "angularSpeed", ">= 0");
    check(out.stoppingDistance, d.stoppingDistance, p.stoppingDistance >= 0, "stoppingDistance",
          ">= 0");
    return out;
}

int RecastNav::FilterFor(uint32_t areaMask) {
    // Agents with the same mask share a filter. Only the low 16 bits are compared, since Detour's
    // polygon flags have no more.
    const uint32_t flags = areaMask & 0xffff;
    for (size_t i = 0; i < filterMasks_.size(); ++i)
        if (filterMasks_[i] == flags) return static_cast<int>(i);
    if (filterMasks_.size() >= DT_CROWD_MAX_QUERY_FILTER_TYPE) {
        Log::Error("nav: more than " + std::to_string(DT_CROWD_MAX_QUERY_FILTER_TYPE) +
                   " different agent area masks; this agent walks on every area");
        return kAllAreasFilter;
    }
    filterMasks_.push_back(flags);
    const int index = static_cast<int>(filterMasks_.size() - 1);
    // A running crowd learns the new mask here. If there is none, RebuildCrowd copies the whole
    // list when it sets one up.
    if (crowd_) crowd_->getEditableFilter(index)->setIncludeFlags(static_cast<unsigned short>(flags));
    return index;
}

// Derives all crowd parameters from the slot, so any change to speed, stopped, hasTarget, arrived,
// avoiding or filter takes effect only after ApplyParams has run.
dtCrowdAgentParams RecastNav::CrowdParams(const Slot& s) const {
    dtCrowdAgentParams p{};
    p.radius = s.params.radius;
    p.height = s.params.height;
    p.maxAcceleration = s.params.acceleration;
    // A stopped agent keeps its path and has its top speed set to 0, so it can walk on later
    // without planning again.
    p.maxSpeed = s.stopped ? 0.0f : s.params.speed;
    // Both ranges grow with the agent: a radius of 0.3 looks for neighbours within 2.4 m and for
    // shortcuts along the path within 9 m.
    p.collisionQueryRange = s.params.radius * 8.0f;
    p.pathOptimizationRange = s.params.radius * 30.0f;
    p.separationWeight = 2.0f;
    // Only a walking agent steers; an idle or stopped one must not creep away from the
    // spot it was left on while avoiding its neighbours.
    const bool walking = s.hasTarget && !s.arrived && !s.stopped;
    p.updateFlags = walking ? (DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS |
                               DT_CROWD_OPTIMIZE_TOPO |
                               (s.avoiding ? DT_CROWD_OBSTACLE_AVOIDANCE : 0))
                            : 0;
    p.obstacleAvoidanceType = 0;
    p.queryFilterType = static_cast<unsigned char>(s.filter);
    return p;
}

void RecastNav::ApplyParams(Slot& s) {
    // Off the mesh there is nothing to update; AddToCrowd reads the slot afresh when the agent is
    // placed.
    if (s.crowdIndex < 0) return;
    const dtCrowdAgentParams p = CrowdParams(s);
    crowd_->updateAgentParameters(s.crowdIndex, &p);
}

void RecastNav::Halt(Slot& s) {
    s.velocity = {};
    if (s.crowdIndex < 0) return;
    dtCrowdAgent* ag = crowd_->getEditableAgent(s.crowdIndex);
    // All three are cleared: the actual velocity, the one chosen after avoidance and the desired
    // one. The crowd accelerates from one towards another, so a leftover would let the agent slide
    // on after the stop.
    dtVset(ag->vel, 0, 0, 0);
    dtVset(ag->nvel, 0, 0, 0);
    dtVset(ag->dvel, 0, 0, 0);
}

bool RecastNav::AddToCrowd(Slot& s, bool report) {
    // Needs a crowd whose filters are already set, because it searches with the agent's own
    // filter. An agent is never placed on an area it may not walk on.
    auto hit = Nearest(s.position, kPlacementRange, *crowd_->getFilter(s.filter));
    if (!hit) {
        if (report)
            Log::Error("nav: no walkable point within " + Num(kPlacementRange) + " m of (" +
                       Num(s.position.x) + ", " + Num(s.position.y) + ", " + Num(s.position.z) +
                       "); the agent stays off the mesh until warped");
        return false;
    }
    float pos[3];
    Store(hit->point, pos);
    const dtCrowdAgentParams p = CrowdParams(s);
    const int index = crowd_->addAgent(pos, &p);
    if (index < 0) {
        Log::Error("nav: the crowd refused an agent");
        return false;
    }
    s.crowdIndex = index;
    // The slot takes over the snapped point, so callers see the agent on the mesh at once and not
    // only after the next Update.
    s.position = hit->point;
    Store(s.velocity, crowd_->getEditableAgent(index)->vel);
    s.remainingKnown = false;
    return true;
}

// Expects the slot to be marked used and counted in used_. Without a mesh the agent just waits for
// the next Bake.
void RecastNav::PlaceAgent(Slot& s, bool report) {
    if (!mesh_) return;
    if (CrowdFits(s.params.radius)) {
        AddToCrowd(s, report);
        if (s.crowdIndex >= 0 && s.hasTarget && !s.arrived) RequestPath(s);
    } else {
        // RebuildCrowd places every used slot, this one included, and asks for its path, so
        // nothing more is needed in this branch.
        RebuildCrowd(report);
    }
}

// A new crowd sized to the agents there are. Agents carry over their place, speed and
// destination; a path being walked is planned again, which the crowd does within its next
// update, so the agent does not stall.
void RecastNav::RebuildCrowd(bool report) {
    // Every crowd index dies with the crowd, so all slots are reset before anything can fail. If
    // the setup below does fail, all agents are left off the mesh with their state intact.
    crowd_.reset();
    crowdCapacity_ = 0;
    for (Slot& s : slots_) s.crowdIndex = -1;
    if (!mesh_ || used_ == 0) return;
    float radius = 0;
    for (const Slot& s : slots_)
        if (s.used) radius = std::max(radius, s.params.radius);
    // Rounds up to a power of two, at least kMinCrowd: 3 agents get 8 places and 9 get 16.
    // Doubling keeps rebuilds rare while agents are added one by one.
    const int capacity = std::max(kMinCrowd, static_cast<int>(std::bit_ceil(static_cast<unsigned>(used_))));
    Owned<dtCrowd> crowd(dtAllocCrowd());
    if (!crowd || !crowd->init(capacity, radius, mesh_.get())) {
        Log::Error("nav: the crowd for " + std::to_string(used_) + " agents could not be set up");
        return;
    }
    // The library's middle avoidance quality: good enough to pass in a queue, cheap on phones.
    dtObstacleAvoidanceParams avoid = *crowd->getObstacleAvoidanceParams(0);
    // This overwrites avoidance set 0, the one CrowdParams selects for every agent.
    avoid.velBias = 0.5f;
    avoid.adaptiveDivs = 5;
    avoid.adaptiveRings = 2;
    avoid.adaptiveDepth = 2;
    crowd->setObstacleAvoidanceParams(0, &avoid);
    for (size_t i = 0; i < filterMasks_.size(); ++i)
        crowd->getEditableFilter(static_cast<int>(i))
            ->setIncludeFlags(static_cast<unsigned short>(filterMasks_[i]));
    // The members are set before the loop because AddToCrowd and RequestPath work on crowd_. The
    // filters were copied above for the same reason.
    crowd_ = std::move(crowd);
    crowdCapacity_ = capacity;
    crowdRadius_ = radius;
    for (Slot& s : slots_) {
        if (!s.used || !AddToCrowd(s, report)) continue;
        if (s.hasTarget && !s.arrived) RequestPath(s);
    }
}

// Hands out an id even when no walkable point is near; the agent is then off the mesh, which
// IsOnNavMesh tells. Only a position that is not finite is refused, with an id that is not valid.
NavAgentId RecastNav::AddAgent(Vec3 position, const NavAgentParams& params) {
    if (!Finite(position)) {
        Log::Error("nav: AddAgent needs a finite position; no agent added");
        return {};
    }
    uint32_t index;
    if (!freeSlots_.empty()) {
        index = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        index = static_cast<uint32_t>(slots_.size());
        slots_.emplace_back();
    }
    Slot& s = slots_[index];
    // The generation has to survive the reset. Going back to 1 would make ids of earlier agents in
    // this slot valid again.
    const uint32_t generation = s.generation;
    s = Slot{};
    s.generation = generation;
    s.used = true;
    s.params = Checked(params);
    s.filter = FilterFor(s.params.areaMask);
    s.position = position;
    // Counted before placing, because CrowdFits and RebuildCrowd size the crowd by used_.
    ++used_;
    PlaceAgent(s, true);
    return {index, generation};
}

// Removing an agent that is already gone does nothing and is not logged, unlike most calls that
// change an agent.
void RecastNav::RemoveAgent(NavAgentId agent) {
    Slot* s = Find(agent);
    if (!s) return;
    if (s->crowdIndex >= 0) crowd_->removeAgent(s->crowdIndex);
    const uint32_t next = s->generation + 1;
    *s = Slot{};
    // Raising the generation makes every copy of the old id invalid. On overflow it skips 0, which
    // is kept for "no agent".
    s->generation = next == 0 ? 1 : next;
    freeSlots_.push_back(agent.index);
    --used_;
    if (used_ == 0) {
        crowd_.reset();
        crowdCapacity_ = 0;
    } else if (crowdCapacity_ > kMinCrowd && used_ <= crowdCapacity_ / 4) {
        // Shrinks only at a quarter of the capacity. A crowd of 16 stays as it is with 8 agents
        // and is rebuilt with 8 places at 4, so a count swinging around a power of two does not
        // cause a rebuild each time.
        RebuildCrowd(false);
    }
}

void RecastNav::SetAgentParams(NavAgentId agent, const NavAgentParams& params) {
    Slot* s = FindOrComplain(agent, "SetAgentParams");
    if (!s) return;
    s->params = Checked(params);
    s->filter = FilterFor(s->params.areaMask);
    s->remainingKnown = false;
    // A radius above the one the crowd was set up with needs a new crowd, which also reads the new
    // parameters. Any other change is passed to the running crowd.
    if (s->crowdIndex >= 0 && !CrowdFits(s->params.radius))
        RebuildCrowd(false);
    else
        ApplyParams(*s);
}

// The agent must be in the crowd. It starts from `requested` and not from `target`, so after a new
// bake the destination is looked up afresh on the new mesh.
void RecastNav::RequestPath(Slot& s) {
    s.remainingKnown = false;
    auto end = NearestAnywhere(s.requested, *crowd_->getFilter(s.filter));
    if (!end) {
        // Nothing at all this agent may walk on: give the destination up.
        crowd_->resetMoveTarget(s.crowdIndex);
        // hasTarget is cleared before ApplyParams so the agent gets the flags of an idle one.
        // SetDestination returns this same field, which is how its caller learns of the failure.
        s.hasTarget = false;
        s.pending = false;
        s.status = NavPathStatus::Invalid;
        Halt(s);
        ApplyParams(s);
        return;
    }
    s.target = end->point;
    float pos[3];
    Store(end->point, pos);
    // This only files the request; the crowd plans the path during its updates. Until then
    // `target` is the point asked for, and Update replaces it with the place the path really ends.
    crowd_->requestMoveTarget(s.crowdIndex, end->ref, pos);
    ApplyParams(s);
}

bool RecastNav::SetDestination(NavAgentId agent, Vec3 destination) {
    Slot* s = FindOrComplain(agent, "SetDestination");
    if (!s) return false;
    if (!Finite(destination)) {
        Log::Error("nav: SetDestination needs a finite destination");
        return false;
    }
    if (s->crowdIndex < 0) {
        Log::Error("nav: SetDestination on an agent that is not on the navigation mesh");
        return false;
    }
    // The state is set before RequestPath, since that call passes it on to the crowd through
    // ApplyParams and may take it back when there is nowhere to go.
    s->requested = destination;
    s->hasTarget = true;
    s->arrived = false;
    s->pending = true;
    s->status = NavPathStatus::None;
    RequestPath(*s);
    return s->hasTarget;
}

// Drops the destination and halts at once. The stopped flag is left alone, so an agent that was
// stopped needs SetStopped(false) before it follows a new destination.
void RecastNav::ResetPath(NavAgentId agent) {
    Slot* s = Find(agent);
    if (!s) return;
    s->hasTarget = s->arrived = s->pending = false;
    s->status = NavPathStatus::None;
    if (s->crowdIndex >= 0) crowd_->resetMoveTarget(s->crowdIndex);
    Halt(*s);
    ApplyParams(*s);
}

void RecastNav::SetStopped(NavAgentId agent, bool stopped) {
    Slot* s = FindOrComplain(agent, "SetStopped");
    if (!s || s->stopped == stopped) return;
    s->stopped = stopped;
    // Halting makes the stop immediate instead of letting the agent brake. The destination stays,
    // and an agent set going again speeds up from rest.
    if (stopped) Halt(*s);
    ApplyParams(*s);
}

bool RecastNav::Warp(NavAgentId agent, Vec3 position) {
    Slot* s = FindOrComplain(agent, "Warp");
    if (!s) return false;
    if (!Finite(position)) {
        Log::Error("nav: Warp needs a finite position");
        return false;
    }
    if (!mesh_) {
        Log::Error("nav: Warp without a navigation mesh");
        return false;
    }
    // Uses a filter of its own with the agent's mask, because there may be a mesh without a crowd
    // at this point.
    dtQueryFilter filter;
    filter.setIncludeFlags(static_cast<unsigned short>(filterMasks_[s->filter]));
    // Checked before anything changes, so a refused warp leaves the agent's place and destination
    // as they were. PlaceAgent later searches with the same range and mask.
    if (!Nearest(position, kPlacementRange, filter)) {
        Log::Error("nav: Warp to (" + Num(position.x) + ", " + Num(position.y) + ", " +
                   Num(position.z) + "), which is more than " + Num(kPlacementRange) +
                   " m from any walkable point; the agent stays where it is");
        return false;
    }
    // Leaves the crowd and joins it again at the new place, so nothing of the old corridor or
    // target is carried over. The destination is dropped as well.
    if (s->crowdIndex >= 0) crowd_->removeAgent(s->crowdIndex);
    s->crowdIndex = -1;
    s->position = position;
    s->velocity = {};
    s->hasTarget = s->arrived = s->pending = false;
    s->status = NavPathStatus::None;
    PlaceAgent(*s, true);
    return true;
}

float RecastNav::PathLength(const dtCrowdAgent& ag) const {
    const int n = ag.corridor.getPathCount();
    const float* target = ag.corridor.getTarget();
    // Without a corridor there is nothing to measure along, so the straight distance stands in.
    if (n == 0) return dtVdist(ag.npos, target);
    const int maxPoints = n + 2;
    straight_.resize(static_cast<size_t>(maxPoints) * 3);
    int count = 0;
    query_->findStraightPath(ag.npos, target, ag.corridor.getPath(), n, straight_.data(), nullptr,
                             nullptr, &count, maxPoints);
    if (count == 0) return dtVdist(ag.npos, target);
    float length = 0;
    // Adds up the legs between corners: from (0,0,0) over (3,0,0) to (3,0,4) it is 3 + 4 = 7,
    // where the straight distance would be 5.
    for (int i = 1; i < count; ++i) length += dtVdist(&straight_[(i - 1) * 3], &straight_[i * 3]);
    return length;
}

float RecastNav::RemainingDistance(NavAgentId agent) const {
    const Slot* s = Find(agent);
    if (!s || !s->hasTarget) return 0;
    // Without a finished path the straight distance is the best figure there is. After arrival it
    // is what was left when the agent stopped, at most about its stopping distance.
    if (s->crowdIndex < 0 || s->pending || s->arrived) return Vec3::Distance(s->position, s->target);
    const dtCrowdAgent* ag = crowd_->getAgent(s->crowdIndex);
    // After a rebuild of the crowd the path is planned again without `pending` being set, so the
    // crowd's own state is checked as well.
    if (ag->targetState != DT_CROWDAGENT_TARGET_VALID) return Vec3::Distance(s->position, s->target);
    if (!s->remainingKnown) {
        // The length is worked out once and kept until something clears it, so asking several
        // times per frame costs one path walk.
        s->remaining = PathLength(*ag);
        s->remainingKnown = true;
    }
    return s->remaining;
}

// dtCrowd slows down near the goal and closes in on it without ever getting there, so the
// server decides when an agent has arrived and stops it itself.
//
// Its obstacle avoidance also treats the mesh border as a wall to keep a radius from, on a
// mesh already shrunk by that radius: an agent steering that way brakes long before a
// destination by a wall and never gets to it. So an agent avoids only while it has
// neighbours to avoid, and not on the last stretch to its destination.
void RecastNav::Steer(Slot& s, dtCrowdAgent& ag) {
    // A very small stoppingDistance is raised to kArriveTolerance, since the crowd would otherwise
    // creep towards the goal without the agent ever counting as arrived.
    const float tolerance = std::max(s.params.stoppingDistance, kArriveTolerance);
    // The corners the crowd already looked up give the path length when they reach the
    // end, and a lower bound on it otherwise.
    float length = 0;
    const float* prev = ag.npos;
    for (int i = 0; i < ag.ncorners; ++i) {
        length += dtVdist(prev, &ag.cornerVerts[i * 3]);
        prev = &ag.cornerVerts[i * 3];
    }
    const bool cornersReachEnd =
        ag.ncorners == 0 || (ag.cornerFlags[ag.ncorners - 1] & DT_STRAIGHTPATH_END) != 0;
    if (ag.ncorners == 0) length = dtVdist(ag.npos, ag.corridor.getTarget());
    // PathLength is the costly part and runs only when the known corners are within tolerance but
    // do not reach the end. If they already add up to 3 m against a tolerance of 0.5, the agent is
    // plainly still on its way.
    if (length > tolerance || (!cornersReachEnd && PathLength(ag) > tolerance)) {
        // With a tolerance of 0.5 and a radius of 0.3, avoidance goes off for the last 1.1 m of
        // the path.
        const bool lastStretch = cornersReachEnd && length <= tolerance + 2 * s.params.radius;
        const bool avoid = ag.nneis > 0 && !lastStretch;
        // The flags go to the crowd only when the choice changes, not on every update.
        if (avoid != s.avoiding) {
            s.avoiding = avoid;
            ApplyParams(s);
        }
        return;
    }
    float end[3];
    dtVcopy(end, ag.corridor.getTarget());
    if (s.params.stoppingDistance < kArriveTolerance) {
        // An agent asked to go right up to its goal is moved the last bit onto it, along the
        // corridor so that it stays on the mesh. One with a larger stopping distance stays where
        // it is.
        ag.corridor.movePosition(end, query_.get(), crowd_->getFilter(s.filter));
        dtVcopy(ag.npos, ag.corridor.getPos());
    }
    crowd_->resetMoveTarget(s.crowdIndex);
    // hasTarget stays true, so HasPath and Destination still answer after arrival. The arrived
    // flag must be set before ApplyParams, which uses it to switch steering off.
    s.arrived = true;
    s.avoiding = false;
    s.target = ToVec3(end);
    Halt(s);
    ApplyParams(s);
}

void RecastNav::Update(float dt) {
    if (!std::isfinite(dt) || dt < 0) {
        Log::Error("nav: Update needs a time step >= 0, got " + Num(dt));
        return;
    }
    // A step of 0 changes nothing, and without a crowd nobody can move.
    if (dt == 0 || !crowd_) return;
    // Plans requested paths and moves every agent in the crowd. The loop below then copies the
    // results into the slots, which the getters read.
    crowd_->update(dt, nullptr);
    for (Slot& s : slots_) {
        if (!s.used || s.crowdIndex < 0) continue;
        dtCrowdAgent& ag = *crowd_->getEditableAgent(s.crowdIndex);
        s.remainingKnown = false;
        if (s.hasTarget && !s.arrived) {
            // The crowd found no path at all, so the destination is given up in the same way as in
            // RequestPath, and the agent stands still until it gets a new one.
            if (ag.targetState == DT_CROWDAGENT_TARGET_FAILED) {
                crowd_->resetMoveTarget(s.crowdIndex);
                s.hasTarget = s.pending = false;
                s.status = NavPathStatus::Invalid;
                Halt(s);
                ApplyParams(s);
            } else if (ag.targetState == DT_CROWDAGENT_TARGET_VALID) {
                s.pending = false;
                s.status = ag.partial ? NavPathStatus::Partial : NavPathStatus::Complete;
                s.target = ToVec3(ag.corridor.getTarget());
                // Arrival is decided only for agents that may move; one stopped within tolerance
                // of its goal arrives once it is released.
                if (!s.stopped) Steer(s, ag);
            }
        }
        // Copied after Steer, because arriving can move the agent onto its goal and clears its
        // velocity; copying earlier would report the values from before that.
        s.position = ToVec3(ag.npos);
        s.velocity = ToVec3(ag.vel);
    }
}

}  // namespace

// The new server has no mesh yet. Agents can be added before the first Bake, which then places
// them.
std::unique_ptr<NavServer> CreateRecastNav() { return std::make_unique<RecastNav>(); }
