#pragma once
// Queries on the current scene's navigation mesh, for game code that needs a walkable
// point (where to put a customer, whether a spot can be reached).
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/core/Math.h"
#include "platform/nav/NavServer.h"

struct NavMeshHit {
    Vec3 position;      ///< world metres, on the floor (as agents stand)
    float distance = 0; ///< metres from the queried point to `position`
};

class NavMesh {
public:
    static constexpr uint32_t AllAreas = NavArea::AllAreas;

    /// The walkable floor point nearest to `position` on areas in `areaMask`, if one lies
    /// within `maxDistance` metres (a true sphere). Nothing without a baked mesh.
    static std::optional<NavMeshHit> SamplePosition(Vec3 position, float maxDistance,
                                                    uint32_t areaMask = AllAreas);
    /// The walk from `from` to `to` as its corners on the floor, `from`'s nearest walkable
    /// point first and the path's end last (written into `corners`). Partial when `to`
    /// cannot be reached, Invalid (no corners) without a mesh.
    static NavPathStatus CalculatePath(Vec3 from, Vec3 to, std::vector<Vec3>& corners,
                                       uint32_t areaMask = AllAreas);
    /// True while the scene has a baked mesh.
    static bool HasMesh();
};
