#pragma once
// Small level pieces for the navigation tests and a way to walk an agent frame by frame.
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/Math.h"
#include "platform/nav/NavServer.h"

namespace navtest {

inline constexpr float kFrame = 1.0f / 60.0f;

/// A 0.2 m thick floor slab whose top face is at `top.y`.
inline NavBox Floor(Vec3 top, float sizeX, float sizeZ, int area = NavArea::Walkable) {
    NavBox b;
    b.world = Mat4::Translate({top.x, top.y - 0.1f, top.z});
    b.size = {sizeX, 0.2f, sizeZ};
    b.area = area;
    return b;
}

/// An obstacle standing on the floor at `base`, turned `yawDeg` about +y.
struct Block {
    Vec3 base;
    Vec3 size;
    float yawDeg = 0;

    NavBox Box() const {
        NavBox b;
        b.world = Mat4::TRS({base.x, base.y + size.y * 0.5f, base.z}, Quat::Euler(0, yawDeg, 0),
                            Vec3::One());
        b.size = size;
        b.walkable = false;
        return b;
    }
    /// Ground distance from `p` to the block's footprint; negative inside it.
    float Clearance(Vec3 p) const {
        Vec3 local = Quat::Inverse(Quat::Euler(0, yawDeg, 0)) * (p - base);
        const float dx = std::fabs(local.x) - size.x * 0.5f;
        const float dz = std::fabs(local.z) - size.z * 0.5f;
        if (dx <= 0 && dz <= 0) return std::max(dx, dz);
        return std::hypot(std::max(dx, 0.0f), std::max(dz, 0.0f));
    }
};

/// Ground distance, ignoring height: the mesh lies a few millimetres over the floor.
inline float Flat(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

struct Trip {
    std::vector<Vec3> positions;  ///< after each update
    bool arrived = false;         ///< came to rest with a planned path
    float seconds = 0;
};

/// Updates until the agent comes to rest (zero velocity once its path is planned) or
/// `maxSeconds` pass.
inline Trip Walk(NavServer& nav, NavAgentId agent, float maxSeconds = 20.0f) {
    Trip trip;
    while (trip.seconds < maxSeconds) {
        nav.Update(kFrame);
        trip.seconds += kFrame;
        trip.positions.push_back(nav.Position(agent));
        if (!nav.PathPending(agent) && nav.Velocity(agent) == Vec3::Zero()) {
            trip.arrived = true;
            break;
        }
    }
    return trip;
}

}  // namespace navtest
