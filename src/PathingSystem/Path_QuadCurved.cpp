/*
 * Finds the segment that holds a distance, builds four control points from the key points at its
 * ends, and blends along the curve or, when it is nearly straight, along the chord. The
 * straightness verdict is cached for one segment and shared by all callers of the piece. It is
 * worked out again only when the segment asked for changes, so moving a key point does not refresh
 * it by itself.
 */
#include "PathingSystem/Path_QuadCurved.h"

#include "platform/core/Log.h"
#include "platform/data/Reflection.h"

namespace PathingSystem {

namespace {
constexpr float kStraightCos = 0.99f;
}

REGISTER_COMPONENT(Path_QuadCurved)
void Path_QuadCurved::Reflect(TypeBuilder<Path_QuadCurved>& t) {
    t.Field("Points", &Path_QuadCurved::Points).Field("SegmentsLength", &Path_QuadCurved::SegmentsLength);
    t.Validate([](Path_QuadCurved& p, ReadContext& ctx) {
        const std::string who = "'" + p.Name() + "' (Path_QuadCurved): ";
        // Without segments the count of Points has nothing to be compared with, so the check ends
        // after this one message.
        if (p.SegmentsLength.empty()) {
            ctx.Problem(who + "SegmentsLength needs one entry per segment, has none");
            return;
        }
        if (p.Points.size() != p.SegmentsLength.size() + 1)
            ctx.Problem(who + "needs " + std::to_string(p.SegmentsLength.size() + 1) + " Points for " +
                        std::to_string(p.SegmentsLength.size()) + " segments, has " + std::to_string(p.Points.size()));
        for (size_t i = 0; i < p.Points.size(); ++i)
            if (!p.Points[i]) ctx.Problem(who + "Points[" + std::to_string(i) + "] links no object");
        // Starting from 0 makes the first entry positive, and strict growth gives each segment a
        // width above 0, by which GetPoint divides. The negated comparison also refuses NaN.
        float before = 0;
        for (size_t i = 0; i < p.SegmentsLength.size(); ++i) {
            if (!(p.SegmentsLength[i] > before))
                ctx.Problem(who + "SegmentsLength[" + std::to_string(i) + "] must be above " +
                            (i == 0 ? std::string("0") : "the entry before it (" + Value(before).ToJson() + ")") +
                            ", is " + Value(p.SegmentsLength[i]).ToJson());
            before = p.SegmentsLength[i];
        }
    });
}

// A point at the origin facing +z with z scale 2 puts this handle at z = 2 and BackHint's at z =
// -2, so the curve passes through without a kink.
Vec3 Path_QuadCurved::ForwardHint(const Transform* point) {
    return point->Position() + point->Forward() * point->LocalScale().z;
}

Vec3 Path_QuadCurved::BackHint(const Transform* point) {
    return point->Position() - point->Forward() * point->LocalScale().z;
}

Vec3 Path_QuadCurved::QuadLerp(Vec3 a, Vec3 b, Vec3 c, Vec3 d, float t) {
    // Three rounds of blending reduce four points to one; at t = 0.5 the weights are 1/8, 3/8, 3/8
    // and 1/8.
    t = Mathf::Clamp01(t);
    const Vec3 q0 = Vec3::Lerp(a, b, t), q1 = Vec3::Lerp(b, c, t), q2 = Vec3::Lerp(c, d, t);
    return Vec3::Lerp(Vec3::Lerp(q0, q1, t), Vec3::Lerp(q1, q2, t), t);
}

Vec3 Path_QuadCurved::TriLerp(Vec3 a, Vec3 b, Vec3 c, float t) {
    t = Mathf::Clamp01(t);
    return Vec3::Lerp(Vec3::Lerp(a, b, t), Vec3::Lerp(b, c, t), t);
}

bool Path_QuadCurved::Straight(Vec3 c0, Vec3 c1, Vec3 c2, Vec3 c3) {
    const Vec3 u1 = (c1 - c0).Normalized(), u2 = (c3 - c2).Normalized(), u3 = (c2 - c1).Normalized();
    // Parallel end tangents alone would also fit an S-shaped lane change; comparing the middle
    // chord rules that out.
    return Vec3::Dot(u1, u2) > kStraightCos && Vec3::Dot(u1, u3) > kStraightCos;
}

Vec3 Path_QuadCurved::GetPoint(float distance) {
    const size_t segments = SegmentsLength.size();
    if (segments == 0 || Points.size() < segments + 1) {
        // The checker refuses such a piece; one said at run time is still not a crash.
        Log::Error("'" + gameObject()->Path() + "' (Path_QuadCurved): too few Points or SegmentsLength");
        return transform()->Position();
    }
    // The comparison is strict, so a segment's end belongs to the next one: with ends 4.6 and 9.5,
    // distance 4.6 picks segment 1.
    size_t i = 0;
    while (i < segments && !(SegmentsLength[i] > distance)) ++i;
    // A long frame can carry a car past a short piece: the end of the road is where it stops.
    if (i == segments) return Points[segments] ? Points[segments]->Position() : transform()->Position();

    const Transform* from = Points[i].Get();
    const Transform* to = Points[i + 1].Get();
    if (!from || !to) return transform()->Position();
    const Vec3 c0 = from->Position(), c1 = ForwardHint(from), c2 = BackHint(to), c3 = to->Position();
    if (int32_t(i) != PreSelectedIndex) {
        IsLinear = Straight(c0, c1, c2, c3);
        PreSelectedIndex = int32_t(i);
    }
    const float a = i == 0 ? 0.0f : SegmentsLength[i - 1];
    // With the same ends, distance 7.05 is 2.45 into a segment 4.9 wide, so c is 0.5. A negative
    // distance clamps to the start.
    const float c = Mathf::Clamp01((distance - a) / (SegmentsLength[i] - a));
    return IsLinear ? Vec3::Lerp(c0, c3, c) : QuadLerp(c0, c1, c2, c3, c);
}

}  // namespace PathingSystem
