#pragma once
// A curved piece of road: a chain of cubic Bezier segments through key points. Each point's
// forward axis gives the tangent through it and its local z scale the handle length, the
// same on both sides, so a designer shapes the road by turning and stretching the points.
//
//   {"type": "Path_QuadCurved", "PathLength": 9.5, "SegmentsLength": [4.6, 9.5],
//    "Points": [{"ref": "k0"}, {"ref": "k1"}, {"ref": "k2"}]}
//
// Within a segment, distance is spread evenly over the curve's parameter (SegmentsLength
// holds the cumulative distance to each segment's end), so speed along a strongly bent
// segment is not quite uniform. A straight segment is blended linearly instead. Key points
// are read at every call: moving one moves the road at once.
#include <vector>

#include "PathingSystem/Path.h"

namespace PathingSystem {

class Path_QuadCurved : public Path {
    COFFEE_COMPONENT(Path_QuadCurved, Path)

    std::vector<Ref<Transform>> Points;  ///< key points in travel order: segments + 1 of them
    std::vector<float> SegmentsLength;   ///< distance from the piece's start to each segment's end, strictly increasing
    bool IsLinear = false;               ///< the cached straightness of segment PreSelectedIndex
    int32_t PreSelectedIndex = -1;       ///< segment whose straightness is cached; -1: none yet

    /// A distance at or beyond the last segment's end is the end of the road.
    Vec3 GetPoint(float distance) override;

    static Vec3 ForwardHint(const Transform* point);
    static Vec3 BackHint(const Transform* point);
    /// Cubic Bezier of the four points by repeated blending, t clamped to 0..1.
    static Vec3 QuadLerp(Vec3 a, Vec3 b, Vec3 c, Vec3 d, float t);
    /// Quadratic Bezier of the three points, t clamped to 0..1.
    static Vec3 TriLerp(Vec3 a, Vec3 b, Vec3 c, float t);

private:
    // Both tangents and the middle chord within about 8 degrees of the start tangent.
    static bool Straight(Vec3 c0, Vec3 c1, Vec3 c2, Vec3 c3);
};

}  // namespace PathingSystem
