#pragma once
// The floor under the navigation mesh. The mesh follows the walkable boxes only to within a
// cell height (Recast rounds every surface up to whole cells, and only the main floor is
// lined up with them), so a character placed on a mesh point of a raised platform would
// float. This keeps the walkable boxes of the last bake and brings a mesh point down onto
// the top face of the box it lies on.
#include <vector>

#include "platform/core/Math.h"
#include "platform/nav/NavServer.h"

class NavFloor {
public:
    /// Keeps the walkable boxes of `boxes`; obstacles are ignored. `cellHeight` (metres, > 0)
    /// is the bake's, and sets how far above a face a mesh point may lie.
    void Set(const std::vector<NavBox>& boxes, float cellHeight);
    void Clear() { boxes_.clear(); }
    bool Empty() const { return boxes_.empty(); }

    /// `meshPoint` moved straight down (or up, by a hair) onto the highest walkable face
    /// between a little above it and two cell heights below it; unchanged when no face is
    /// there.
    Vec3 Snap(Vec3 meshPoint) const;
    /// Metres between a mesh point and the floor face it snaps to, at most.
    float Reach() const { return above_ + below_; }

private:
    struct Box {
        Mat4 toLocal;     ///< world -> the box's own frame
        Vec3 min, max;    ///< the box in its own frame
        float x0, x1, z0, z1;  ///< world ground bounds, for a quick reject
    };
    std::vector<Box> boxes_;
    float above_ = 0.05f;  ///< metres searched above the point
    float below_ = 0.4f;   ///< metres searched below it
};
