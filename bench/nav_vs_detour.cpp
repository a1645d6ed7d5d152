// Our navigation server against DetourCrowd driven by hand, on the same navigation mesh
// with the same agents: walkers crossing a 40 x 40 m shop floor with 16 counters and
// tables on it, each heading back to the other end of its lane once it has arrived. One
// iteration is one update of 1/60 s plus the new destinations it brings.
//
// The hand-driven side bakes its mesh with Recast from the same triangles and the same
// settings our bake uses (the counters show both meshes' polygon triangles, which must
// match), sets the crowd up with the same capacity, avoidance quality and agent
// parameters, and finds its arrivals by distance. The difference is what our layer adds:
// handles, arrival and stopping, avoidance only among neighbours, poses handed back.
//   Arg: number of walkers.
#include <benchmark/benchmark.h>

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/nav/RecastNav.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr float kHalf = 20.0f;  // the floor runs from -20 to 20 m on x and z

// An axis-aligned box; size holds full edge lengths, so half of it is taken on either side of the
// center.
struct Obstacle {
    Vec3 center, size;
};
// Both sides build from this one list, so a change here keeps their meshes comparable. The grid is
// 4 x 4 with 10 m spacing, and every second box is the long one.
std::vector<Obstacle> Obstacles() {
    std::vector<Obstacle> out;
    for (int i = 0; i < 16; ++i)
        out.push_back({{-15.0f + float(i % 4) * 10.0f, 0.5f, -15.0f + float(i / 4) * 10.0f},
                       i % 2 ? Vec3{4, 1, 1} : Vec3{1.5f, 1, 1.5f}});
    return out;
}
// The floor as two triangles, wound clockwise from above as floor faces are.
NavTriangles Floor() {
    NavTriangles t;
    t.vertices = {{-kHalf, 0, -kHalf}, {-kHalf, 0, kHalf}, {kHalf, 0, kHalf}, {kHalf, 0, -kHalf}};
    t.indices = {0, 1, 2, 0, 2, 3};
    return t;
}
// A walker starts at ends[0] and is first sent to ends[1].
struct Lane {
    Vec3 ends[2];
};
std::vector<Lane> Lanes(int count) {
    std::vector<Lane> lanes;
    for (int i = 0; i < count; ++i) {
        // The other end has the opposite x, so every lane passes through the middle of the floor
        // and the walkers have to avoid each other there. With 30 walkers, number 10 runs from
        // (-6, -18) to (6, 18).
        const float x = -18.0f + 36.0f * float(i) / float(count);
        lanes.push_back({{{x, 0, -18}, {-x, 0, 18}}});
    }
    return lanes;
}

// ---- ours ----
struct Ours {
    std::unique_ptr<NavServer> nav = CreateRecastNav();
    std::vector<NavAgentId> agents;
    std::vector<Lane> lanes;
    // For each agent, the index of the lane end it is walking to; 1 - heading flips between the
    // two.
    std::vector<int> heading;
    int arrivals = 0;

    explicit Ours(int count) : lanes(Lanes(count)), heading(size_t(count), 1) {
        NavBakeSource source;
        // The floor goes in as a mesh and the obstacles as boxes that are not walkable, so only
        // the floor can carry polygons.
        source.meshes.push_back(Floor());
        for (const Obstacle& o : Obstacles()) {
            NavBox box;
            box.world = Mat4::TRS(o.center, Quat::Identity(), Vec3::One());
            box.size = o.size;
            box.walkable = false;
            source.boxes.push_back(box);
        }
        nav->Bake(source);
        for (const Lane& l : lanes) {
            agents.push_back(nav->AddAgent(l.ends[0]));
            nav->SetDestination(agents.back(), l.ends[1]);
        }
    }
    // An agent counts as arrived when it has stopped and no path is pending. Without the second
    // test, one still waiting for its path could be turned round before it had set off. The scan
    // over the agents is part of the measured time, as it is in Raw.
    void Update() {
        nav->Update(kDt);
        for (size_t i = 0; i < agents.size(); ++i)
            if (nav->Velocity(agents[i]) == Vec3::Zero() && !nav->PathPending(agents[i])) {
                heading[i] = 1 - heading[i];
                nav->SetDestination(agents[i], lanes[i].ends[heading[i]]);
                ++arrivals;
            }
    }
    int MeshTriangles() const { return int(nav->MeshTriangles().size() / 3); }
};

// ---- DetourCrowd by hand ----
struct FreeMesh {
    // Detour allocates through its own functions, so the mesh has to go back through dtFreeNavMesh
    // and not through delete.
    void operator()(dtNavMesh* m) const { dtFreeNavMesh(m); }
};
struct FreeCrowd {
    void operator()(dtCrowd* c) const { dtFreeCrowd(c); }
};

// Recast's pipeline with our bake's settings (NavBakeSettings' defaults) on the floor and
// the obstacles: obstacle faces rasterised as not walkable, their footprints cut out
// before the erosion, the cells lined up with the floor.
std::unique_ptr<dtNavMesh, FreeMesh> RawBake(int& triangles) {
    const NavBakeSettings s;
    std::vector<float> verts;
    std::vector<int> tris;
    std::vector<unsigned char> areas;
    // Appends a vertex and returns its index. Equal points are not merged, so each obstacle gets
    // eight vertices of its own.
    auto vertex = [&](Vec3 v) {
        verts.insert(verts.end(), {v.x, v.y, v.z});
        return int(verts.size() / 3) - 1;
    };
    const NavTriangles floor = Floor();
    for (Vec3 v : floor.vertices) vertex(v);
    // The floor's indices can be used unchanged only because its vertices were added first and
    // start at 0.
    tris = floor.indices;
    // One area per triangle, kept in step with tris: two for the floor here, two more for each
    // obstacle face below.
    areas = {RC_WALKABLE_AREA, RC_WALKABLE_AREA};
    for (const Obstacle& o : Obstacles()) {
        const Vec3 lo = o.center - o.size * 0.5f, hi = o.center + o.size * 0.5f;
        int c[8];
        // The bits of i choose the corner: bit 0 is x, bit 1 is y, bit 2 is z. Corner 5 is
        // therefore high x, low y, high z.
        for (int i = 0; i < 8; ++i) c[i] = vertex({i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z});
        // Each row goes round the edge of one face, in the order low x, high x, low y, high y, low
        // z, high z. Neighbouring entries must differ in one bit only, or the split into triangles
        // below would not cover the face.
        static constexpr int kFaces[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                             {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
        for (const auto& f : kFaces) {
            // The quad is cut along the diagonal from its first to its third corner. The winding
            // differs between faces, which does no harm because the areas are given outright and
            // not derived from normals.
            tris.insert(tris.end(), {c[f[0]], c[f[1]], c[f[2]], c[f[0]], c[f[2]], c[f[3]]});
            areas.insert(areas.end(), {RC_NULL_AREA, RC_NULL_AREA});
        }
    }
    const int nverts = int(verts.size() / 3), ntris = int(tris.size() / 3);

    rcConfig cfg{};
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.agentMaxSlope;
    // Sizes turn into whole cells on the strict side: height and radius round up, climb rounds
    // down. A radius of 0.5 with cells of 0.3 would take 2 cells.
    cfg.walkableHeight = int(std::ceil(s.agentHeight / cfg.ch));
    cfg.walkableClimb = int(std::floor(s.agentMaxClimb / cfg.ch));
    cfg.walkableRadius = int(std::ceil(s.agentRadius / cfg.cs));
    cfg.maxEdgeLen = int(s.maxEdgeLength / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    // Region areas are divided by the area of one cell, as Recast counts them in cells. With cells
    // of 0.3, one square metre is about 11 cells.
    cfg.minRegionArea = int(s.minRegionArea / (cfg.cs * cfg.cs));
    cfg.mergeRegionArea = int(s.mergeRegionArea / (cfg.cs * cfg.cs));
    // Six is the most vertices per polygon that Detour accepts when it builds its mesh data.
    cfg.maxVertsPerPoly = 6;
    cfg.detailSampleDist = 6 * cfg.cs;
    cfg.detailSampleMaxError = cfg.ch;
    rcCalcBounds(verts.data(), nverts, cfg.bmin, cfg.bmax);
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    // Shifts the bottom of the grid so that y = 0 lies just under a cell boundary. The lowest
    // vertex is at 0 here, so bmin becomes -0.99 cells, the floor fills the first cell, and its
    // rasterised top comes out 0.01 cells above 0. The grid size computed before stays right,
    // since it depends on x and z only.
    cfg.bmin[1] = 0 - (std::ceil((0 - cfg.bmin[1]) / cfg.ch) + 1.0f) * cfg.ch + 0.01f * cfg.ch;

    rcContext ctx(false);
    rcHeightfield* solid = rcAllocHeightfield();
    rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch);
    rcRasterizeTriangles(&ctx, verts.data(), nverts, tris.data(), areas.data(), ntris, *solid, cfg.walkableClimb);
    // The three filters change which spans are walkable, and the compact heightfield takes over
    // walkable spans only, so they have to run before it is built.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);
    rcCompactHeightfield* chf = rcAllocCompactHeightfield();
    rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf);
    rcFreeHeightField(solid);
    for (const Obstacle& o : Obstacles()) {
        const Vec3 lo = o.center - o.size * 0.5f, hi = o.center + o.size * 0.5f;
        // Corners of the footprint in order round the rectangle. Their y is not used; the height
        // range is passed separately.
        const float hull[] = {lo.x, 0, lo.z, hi.x, 0, lo.z, hi.x, 0, hi.z, lo.x, 0, hi.z};
        rcMarkConvexPolyArea(&ctx, hull, 4, lo.y - s.agentMaxClimb, hi.y + cfg.ch, RC_NULL_AREA, *chf);
    }
    // Erosion pulls the walkable area back from every border by the agent's radius. With the
    // footprints already cut out, that margin also appears around the obstacles.
    rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf);
    // The region step floods outwards using this distance field, so it has to exist first.
    rcBuildDistanceField(&ctx, *chf);
    rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea);
    rcContourSet* contours = rcAllocContourSet();
    rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *contours);
    rcPolyMesh* polys = rcAllocPolyMesh();
    rcBuildPolyMesh(&ctx, *contours, cfg.maxVertsPerPoly, *polys);
    rcPolyMeshDetail* detail = rcAllocPolyMeshDetail();
    // The detail mesh samples heights from the compact heightfield, which is why that is freed
    // only afterwards.
    rcBuildPolyMeshDetail(&ctx, *polys, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *detail);
    rcFreeCompactHeightfield(chf);
    rcFreeContourSet(contours);
    for (int i = 0; i < polys->npolys; ++i)
        if (polys->areas[i] == RC_WALKABLE_AREA) {
            polys->areas[i] = 0;
            // Detour's query filter accepts a polygon only if it shares a flag with the filter, so
            // polygons left at 0 could never be found or walked on.
            polys->flags[i] = 1;
        }
    triangles = detail->ntris;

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
    // These three are in metres, unlike the cell counts in cfg.
    params.walkableHeight = s.agentHeight;
    params.walkableRadius = s.agentRadius;
    params.walkableClimb = s.agentMaxClimb;
    rcVcopy(params.bmin, polys->bmin);
    rcVcopy(params.bmax, polys->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    std::unique_ptr<dtNavMesh, FreeMesh> mesh;
    if (dtCreateNavMeshData(&params, &data, &size)) {
        mesh.reset(dtAllocNavMesh());
        // DT_TILE_FREE_DATA hands the data buffer to the mesh, which frees it along with the tile.
        if (dtStatusFailed(mesh->init(data, size, DT_TILE_FREE_DATA))) mesh.reset();
    }
    rcFreePolyMesh(polys);
    rcFreePolyMeshDetail(detail);
    return mesh;
}

// The crowd refers to the mesh, so the mesh is declared first: members are destroyed in reverse
// order and the crowd goes before it.
struct Raw {
    std::unique_ptr<dtNavMesh, FreeMesh> mesh;
    std::unique_ptr<dtCrowd, FreeCrowd> crowd{dtAllocCrowd()};
    std::vector<Lane> lanes;
    std::vector<int> heading;
    int triangles = 0;
    int arrivals = 0;

    explicit Raw(int count) : lanes(Lanes(count)), heading(size_t(count), 1) {
        mesh = RawBake(triangles);
        // Leaves the crowd without init, so Update must not be called on such an object.
        // BM_RawDetour reports 0 triangles for it and Run stops before the first update.
        if (!mesh) return;
        const NavAgentParams agent;
        // The capacity is the next power of two, at least 8: 30 walkers get 32 places and 100 get
        // 128.
        crowd->init(std::max(8, int(std::bit_ceil(unsigned(count)))), agent.radius, mesh.get());
        // Slot 0 is read, adjusted and written back. The agents use it because the zeroed
        // dtCrowdAgentParams below select avoidance type 0, and likewise query filter 0.
        dtObstacleAvoidanceParams avoid = *crowd->getObstacleAvoidanceParams(0);
        avoid.velBias = 0.5f;
        avoid.adaptiveDivs = 5;
        avoid.adaptiveRings = 2;
        avoid.adaptiveDepth = 2;
        crowd->setObstacleAvoidanceParams(0, &avoid);
        dtCrowdAgentParams p{};
        p.radius = agent.radius;
        p.height = agent.height;
        p.maxAcceleration = agent.acceleration;
        p.maxSpeed = agent.speed;
        p.collisionQueryRange = agent.radius * 8.0f;
        p.pathOptimizationRange = agent.radius * 30.0f;
        p.separationWeight = 2.0f;
        p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                        DT_CROWD_OBSTACLE_AVOIDANCE;
        for (const Lane& l : lanes) {
            float at[3];
            dtPolyRef ref;
            Nearest(l.ends[0], at, ref);
            // An empty crowd hands out its places in order, so the index equals the lane's number.
            // Update relies on this when it uses i for both.
            const int index = crowd->addAgent(at, &p);
            Head(index, l.ends[1]);
        }
    }
    // Looks for a polygon up to 2 m away along each axis and gives the closest point on it; ref is
    // 0 when there is none.
    void Nearest(Vec3 v, float* out, dtPolyRef& ref) const {
        const float p[3] = {v.x, v.y, v.z};
        const float extents[3] = {2, 2, 2};
        crowd->getNavMeshQuery()->findNearestPoly(p, extents, crowd->getFilter(0), &ref, out);
    }
    // Only files the request. The crowd plans the path during its following updates.
    void Head(int index, Vec3 to) {
        float at[3];
        dtPolyRef ref = 0;
        Nearest(to, at, ref);
        crowd->requestMoveTarget(index, ref, at);
    }
    void Update() {
        crowd->update(kDt, nullptr);
        for (int i = 0; i < int(lanes.size()); ++i) {
            const dtCrowdAgent* ag = crowd->getAgent(i);
            // The target is valid only once its path has been found, so agents still being planned
            // for are passed over. The distance ignores height.
            if (ag->targetState == DT_CROWDAGENT_TARGET_VALID && dtVdist2D(ag->npos, ag->targetPos) < 0.3f) {
                heading[size_t(i)] = 1 - heading[size_t(i)];
                Head(i, lanes[size_t(i)].ends[heading[size_t(i)]]);
                ++arrivals;
            }
        }
    }
};

// Side needs an Update() and an arrivals count; both structs provide them.
template <class Side>
void Run(benchmark::State& state, Side& side, int meshTriangles) {
    if (meshTriangles == 0) {
        state.SkipWithError("the mesh did not bake");
        return;
    }
    for (int i = 0; i < 60; ++i) side.Update();  // paths planned, the walk under way
    // Arrivals during the warm-up second are dropped, so the counter covers the timed updates
    // only.
    side.arrivals = 0;
    for (auto _ : state) side.Update();
    state.counters["meshTriangles"] = meshTriangles;
    state.counters["arrivals"] = side.arrivals;
}

void BM_Ours(benchmark::State& state) {
    Ours ours(int(state.range(0)));
    Run(state, ours, ours.MeshTriangles());
}
void BM_RawDetour(benchmark::State& state) {
    Raw raw(int(state.range(0)));
    // RawBake sets the triangle count before it creates the Detour mesh, so a count alone does not
    // prove there is a mesh to walk on.
    Run(state, raw, raw.mesh ? raw.triangles : 0);
}
// Side by side: each crowd ours, then raw.
BENCHMARK(BM_Ours)->Arg(30)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawDetour)->Arg(30)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Ours)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawDetour)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace
