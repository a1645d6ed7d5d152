#include "platform/nav/NavFloor.h"

#include <algorithm>
#include <cmath>
#include <limits>

void NavFloor::Set(const std::vector<NavBox>& boxes, float cellHeight) {
    boxes_.clear();
    above_ = 0.5f * cellHeight;
    below_ = 2.0f * cellHeight;
    for (const NavBox& b : boxes) {
        if (!b.walkable) continue;
        Box box;
        box.toLocal = b.world.Inverse();
        box.min = b.center - b.size * 0.5f;
        box.max = b.center + b.size * 0.5f;
        box.x0 = box.z0 = std::numeric_limits<float>::max();
        box.x1 = box.z1 = std::numeric_limits<float>::lowest();
        for (int i = 0; i < 8; ++i) {
            const Vec3 local{i & 1 ? box.max.x : box.min.x, i & 2 ? box.max.y : box.min.y,
                             i & 4 ? box.max.z : box.min.z};
            const Vec3 w = b.world.MultiplyPoint3x4(local);
            box.x0 = std::min(box.x0, w.x);
            box.x1 = std::max(box.x1, w.x);
            box.z0 = std::min(box.z0, w.z);
            box.z1 = std::max(box.z1, w.z);
        }
        boxes_.push_back(box);
    }
}

Vec3 NavFloor::Snap(Vec3 p) const {
    // A ray straight down from a little above the point; the first face it meets is the
    // floor. The ray's parameter is the same in a box's own frame, scaled or not.
    const Vec3 origin{p.x, p.y + above_, p.z};
    const float length = above_ + below_;
    float best = std::numeric_limits<float>::max();
    for (const Box& b : boxes_) {
        if (p.x < b.x0 || p.x > b.x1 || p.z < b.z0 || p.z > b.z1) continue;
        const Vec3 o = b.toLocal.MultiplyPoint3x4(origin);
        const Vec3 d = b.toLocal.MultiplyVector(Vec3::Down());
        float enter = std::numeric_limits<float>::lowest();
        float leave = std::numeric_limits<float>::max();
        bool hit = true;
        for (int axis = 0; axis < 3 && hit; ++axis) {
            if (std::fabs(d[axis]) < 1e-9f) {
                hit = o[axis] >= b.min[axis] && o[axis] <= b.max[axis];
                continue;
            }
            float t0 = (b.min[axis] - o[axis]) / d[axis];
            float t1 = (b.max[axis] - o[axis]) / d[axis];
            if (t0 > t1) std::swap(t0, t1);
            enter = std::max(enter, t0);
            leave = std::min(leave, t1);
        }
        // A box the ray starts inside rises above the search: not the face stood on.
        hit = hit && enter <= leave && enter >= 0;
        if (hit) best = std::min(best, enter);
    }
    if (best > length) return p;
    return {p.x, origin.y - best, p.z};
}
