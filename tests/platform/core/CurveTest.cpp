#include "platform/core/Curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/core/Log.h"

namespace {

constexpr float Inf = std::numeric_limits<float>::infinity();

// Evaluate() at `steps` + 1 even points over [from, to].
std::vector<float> Sample(const Curve& c, float from, float to, int steps) {
    std::vector<float> out;
    for (int i = 0; i <= steps; ++i) out.push_back(c.Evaluate(from + (to - from) * i / steps));
    return out;
}

// ---------------------------------------------------------------------------------------
// Hermite segments

TEST(CurveHermite, MatchesHandComputedValues) {
    // Slopes 1 out of the first key and -1 into the second over a span of 2. The in-tangent
    // of the first key and out-tangent of the second play no part, so they hold junk.
    Curve c({{0, 0, 100, 1}, {2, 4, -1, 100}});
    struct Case {
        float t, expected;
    };
    // p(s) = h00 v0 + h10 (2 * 1) + h01 v1 + h11 (2 * -1), s = t / 2.
    const Case cases[] = {{0, 0}, {0.5f, 1.0f}, {1, 2.5f}, {1.5f, 3.75f}, {2, 4}};
    for (const auto& k : cases) EXPECT_NEAR(c.Evaluate(k.t), k.expected, 1e-5f) << "t " << k.t;

    // Leaving and arriving at the keys' own slopes.
    const float h = 1e-3f;
    EXPECT_NEAR((c.Evaluate(h) - c.Evaluate(0)) / h, 1.0f, 1e-2f);
    EXPECT_NEAR((c.Evaluate(2) - c.Evaluate(2 - h)) / h, -1.0f, 1e-2f);
}

TEST(CurveHermite, SegmentsAwayFromZeroUseTheirOwnSpan) {
    // Flat keys: the classic ease between them, symmetric about the middle.
    Curve c({{10, 5, 0, 0}, {14, 1, 0, 0}, {15, 1, 0, 0}});
    EXPECT_NEAR(c.Evaluate(12), 3.0f, 1e-5f);
    EXPECT_NEAR(c.Evaluate(11), 4.375f, 1e-5f);  // s = 1/4: 5 h00 + 1 h01
    EXPECT_NEAR(c.Evaluate(13), 1.625f, 1e-5f);
    EXPECT_NEAR(c.Evaluate(14.5f), 1.0f, 1e-6f);
}

TEST(CurveHermite, ClampsOutsideTheKeys) {
    // Steep end tangents must not leak past the ends.
    Curve c({{1, 2, 5, 5}, {3, 6, 5, 5}});
    EXPECT_EQ(c.Evaluate(-100), 2.0f);
    EXPECT_EQ(c.Evaluate(0.999f), 2.0f);
    EXPECT_EQ(c.Evaluate(1), 2.0f);
    EXPECT_EQ(c.Evaluate(3), 6.0f);
    EXPECT_EQ(c.Evaluate(1e9f), 6.0f);
    EXPECT_EQ(c.Evaluate(std::nanf("")), 2.0f);
}

TEST(CurveHermite, EmptyAndSingleKeyCurves) {
    Curve empty;
    EXPECT_EQ(empty.Evaluate(0), 0.0f);
    EXPECT_EQ(empty.Evaluate(5), 0.0f);
    EXPECT_EQ(empty.Length(), 0);

    Curve one({{4, 7, 3, 3}});
    for (float t : {-10.0f, 4.0f, 4.5f, 100.0f}) EXPECT_EQ(one.Evaluate(t), 7.0f) << t;

    Curve constant = Curve::Constant(2.5f);
    for (float t : {-1.0f, 0.0f, 1e6f}) EXPECT_EQ(constant.Evaluate(t), 2.5f) << t;
}

TEST(CurveHermite, LinearCurvesAreStraight) {
    struct Case {
        float t0, v0, t1, v1;
    };
    const Case cases[] = {{0, 1, 2, 5}, {2, 5, 0, 1}, {-3, 10, 7, -10}, {0, 0, 1, 1}};
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << "(" << k.t0 << ", " << k.v0 << ") to (" << k.t1
                                        << ", " << k.v1 << ")");
        Curve c = Curve::Linear(k.t0, k.v0, k.t1, k.v1);
        for (int i = 0; i <= 20; ++i) {
            float t = k.t0 + (k.t1 - k.t0) * i / 20.0f;
            float expected = k.v0 + (k.v1 - k.v0) * i / 20.0f;
            ASSERT_NEAR(c.Evaluate(t), expected, 1e-4f) << "t " << t;
        }
        EXPECT_EQ(c.Evaluate(std::min(k.t0, k.t1) - 1), k.t0 < k.t1 ? k.v0 : k.v1);
        EXPECT_EQ(c.Evaluate(std::max(k.t0, k.t1) + 1), k.t0 < k.t1 ? k.v1 : k.v0);
    }
}

TEST(CurveHermite, InfiniteTangentsHoldTheLeftValue) {
    Curve c({{0, 1, 0, Inf},      // stepped out of the first key
             {1, 5, 0, 0},
             {2, 3, Inf, 0},      // stepped into the third
             {3, 9, 0, 0}});
    const std::pair<float, float> cases[] = {{0, 1},    {0.5f, 1}, {0.999f, 1}, {1, 5},
                                             {1.5f, 5}, {1.99f, 5}, {2, 3},     {3, 9}};
    for (auto [t, v] : cases) EXPECT_EQ(c.Evaluate(t), v) << "t " << t;
    EXPECT_GT(c.Evaluate(2.5f), 3.0f);  // the last segment is an ordinary one
    EXPECT_LT(c.Evaluate(2.5f), 9.0f);
    Curve down({{0, 1, 0, -Inf}, {1, 0, 0, 0}});
    EXPECT_EQ(down.Evaluate(0.5f), 1.0f);
}

// ---------------------------------------------------------------------------------------
// Keys and automatic tangents

TEST(CurveKeys, AddKeyKeepsKeysSortedAndRejectsBadKeys) {
    Curve c;
    EXPECT_EQ(c.AddKey(5, 50), 0);
    EXPECT_EQ(c.AddKey(1, 10), 0);
    EXPECT_EQ(c.AddKey(Keyframe{3, 30, 0, 0}), 1);
    EXPECT_EQ(c.AddKey(9, 90), 3);
    std::vector<float> times;
    for (const Keyframe& k : c.Keys()) times.push_back(k.time);
    EXPECT_EQ(times, (std::vector<float>{1, 3, 5, 9}));

    Log::Capture log;
    EXPECT_EQ(c.AddKey(3, 99), -1);
    EXPECT_EQ(c.AddKey(std::nanf(""), 1), -1);
    EXPECT_EQ(c.AddKey(2, Inf), -1);
    EXPECT_EQ(c.AddKey(Keyframe{4, 1, std::nanf(""), 0}), -1);
    EXPECT_EQ(c.Length(), 4);
    EXPECT_EQ(c.Evaluate(3), 30.0f);  // the first key at a time stays
    ASSERT_EQ(log.Lines().size(), 4u);
    EXPECT_TRUE(log.Contains("same time"));
    EXPECT_TRUE(log.Contains("time nan") || log.Contains("time -nan"));
    for (const auto& line : log.Lines()) EXPECT_EQ(line.level, Log::Level::Error);

    // The constructor goes through the same checks.
    Curve fromList({{2, 0, 0, 0}, {0, 1, 0, 0}, {2, 5, 0, 0}});
    EXPECT_EQ(fromList.Length(), 2);
    EXPECT_EQ(fromList.Keys()[0].time, 0.0f);
    EXPECT_EQ(log.Count("same time"), 2);
}

TEST(CurveKeys, DesignerCurveFromTimeValuePairs) {
    // A designer writes only (time, value) pairs, here out of order.
    Curve c;
    c.AddKey(40, 20);
    c.AddKey(0, 1);
    c.AddKey(10, 5);
    const std::pair<float, float> keys[] = {{0, 1}, {10, 5}, {40, 20}};
    for (auto [t, v] : keys) EXPECT_EQ(c.Evaluate(t), v) << "t " << t;

    // Flat at both ends, the slope between the neighbours at the middle key.
    EXPECT_EQ(c.Keys()[0].outTangent, 0.0f);
    EXPECT_EQ(c.Keys()[2].inTangent, 0.0f);
    EXPECT_NEAR(c.Keys()[1].inTangent, (20.0f - 1.0f) / 40.0f, 1e-6f);
    EXPECT_EQ(c.Keys()[1].inTangent, c.Keys()[1].outTangent);

    std::vector<float> v = Sample(c, 0, 40, 400);
    for (size_t i = 1; i < v.size(); ++i)
        ASSERT_GE(v[i], v[i - 1]) << "falls at t " << 40.0f * i / 400;
    EXPECT_GT(c.Evaluate(5), 1.0f);
    EXPECT_LT(c.Evaluate(25), 20.0f);
}

TEST(CurveKeys, AutoTangentsNeverOvershootTheKeys) {
    struct Case {
        const char* name;
        std::vector<std::pair<float, float>> points;
    };
    // Plain centred slopes would dip below 0 in the first segment of the first two and bulge
    // past 5 around the peak of the third.
    const Case cases[] = {
        {"flat then a climb", {{0, 0}, {1, 0}, {2, 10}}},
        {"a sudden steep rise", {{0, 0}, {1, 1}, {1.1f, 10}}},
        {"a peak", {{0, 0}, {1, 5}, {1.2f, 0}}},
        {"a falling staircase", {{0, 9}, {1, 8}, {1.5f, 2}, {4, 1}, {4.1f, 0}}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Curve c;
        for (auto [t, v] : k.points) c.AddKey(t, v);
        for (size_t s = 0; s + 1 < k.points.size(); ++s) {
            auto [t0, v0] = k.points[s];
            auto [t1, v1] = k.points[s + 1];
            float lo = std::min(v0, v1), hi = std::max(v0, v1);
            std::vector<float> v = Sample(c, t0, t1, 200);
            for (size_t i = 0; i < v.size(); ++i) {
                ASSERT_GE(v[i], lo - 1e-5f) << "segment " << s << " sample " << i;
                ASSERT_LE(v[i], hi + 1e-5f) << "segment " << s << " sample " << i;
                if (i == 0) continue;
                // Each step goes the way the segment goes.
                float step = (v[i] - v[i - 1]) * (v1 >= v0 ? 1.0f : -1.0f);
                ASSERT_GE(step, -1e-5f) << "segment " << s << " sample " << i;
            }
        }
    }
}

TEST(CurveKeys, AutoKeysFollowLaterNeighboursButGivenTangentsStay) {
    Curve c;
    c.AddKey(0, 0);
    c.AddKey(1, 1);  // the last key so far: flat
    EXPECT_EQ(c.Keys()[1].outTangent, 0.0f);
    c.AddKey(2, 2);  // now an inner key on a straight run
    EXPECT_NEAR(c.Keys()[1].outTangent, 1.0f, 1e-6f);

    c.AddKey(Keyframe{3, 0, -7, 4});
    EXPECT_EQ(c.Keys()[3].inTangent, -7.0f);
    EXPECT_EQ(c.Keys()[3].outTangent, 4.0f);
    EXPECT_EQ(c.Keys()[2].inTangent, 0.0f);  // 2 is now a peak between 1 and 0
    c.AddKey(5, 3);
    EXPECT_EQ(c.Keys()[3].inTangent, -7.0f);  // still as given

    c.SmoothTangents();  // every key follows its neighbours from here on
    EXPECT_EQ(c.Keys()[3].inTangent, 0.0f);  // a dip between 2 and 3
    EXPECT_TRUE(c.Keys()[3].autoTangents);
    c.AddKey(Keyframe{4, -1, 0, 0});
    EXPECT_LT(c.Keys()[3].inTangent, 0.0f);  // no longer a dip: 2, 0, then -1
}

TEST(CurveKeys, CopiesAreIndependentValues) {
    Curve a = Curve::Linear(0, 0, 1, 1);
    Curve b = a;
    EXPECT_EQ(a, b);
    b.AddKey(2, 5);
    EXPECT_NE(a, b);
    EXPECT_EQ(a.Length(), 2);
    EXPECT_EQ(a.Evaluate(2), 1.0f);
    EXPECT_EQ(b.Evaluate(2), 5.0f);
}

}  // namespace
