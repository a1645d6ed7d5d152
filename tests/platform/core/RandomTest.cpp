/*
 * Tests random numbers in stages: the plain mapping from 32 raw bits to a unit float and from
 * there to a range, then drawn ranges, repeatability, and points on or in round shapes. The
 * mappings are called with fixed inputs, while the later tests draw many samples from the one
 * shared generator. Because the fixture reseeds it before each test, the statistical limits meet
 * the same samples on every run with the same generator. Changing the seed, the number of draws or
 * the order of calls changes those samples. Even spread is judged by comparing the share of
 * samples in a region with the region's share of the whole.
 */
#include "platform/core/Random.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

namespace {

// The generator is shared by the whole game; every test starts it from a known seed.
class RandomTest : public testing::Test {
protected:
    void SetUp() override { Random::Seed(12345); }
};

// ---------------------------------------------------------------------------------------
// Mappings from raw engine output

TEST_F(RandomTest, UnitMappingReachesBothEnds) {
    EXPECT_EQ(Random::UnitFromBits(0), 0.0f);
    EXPECT_EQ(Random::UnitFromBits(0xFFFFFFFFu), 1.0f);
    EXPECT_EQ(Random::UnitFromBits(0xFFFFFF00u), 1.0f);  // only the top 24 bits count
    EXPECT_EQ(Random::UnitFromBits(0x000000FFu), 0.0f);
    // The lowest bit that counts, so the smallest result above zero.
    EXPECT_GT(Random::UnitFromBits(0x100u), 0.0f);
    // One step below the top after the low 8 bits are dropped; it must not round up to 1.
    EXPECT_LT(Random::UnitFromBits(0xFFFFFEFFu), 1.0f);
    // Both ends are included, so the divisor is 2^24 - 1 and the middle value lands a hair above a
    // half.
    EXPECT_NEAR(Random::UnitFromBits(0x80000000u), 0.5f, 1e-7f);
}

TEST_F(RandomTest, FloatMappingLandsExactlyOnItsEnds) {
    struct Case {
        float min, max;
    };
    // The first pair is one where min + (max - min) * 1 misses max by a rounding step.
    const Case cases[] = {{0.3f, 1.4f}, {0.1f, 0.7f}, {-3, 8}, {5, 2}, {-1e6f, 1e-3f}, {7, 7}};
    // Volatile keeps the compiler from working out the sum in advance. The assertion proves that
    // the first pair really misses its end on this platform, so the case tests what it claims.
    volatile float one = 1.0f;
    ASSERT_NE(0.3f + (1.4f - 0.3f) * one, 1.4f);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "[" << c.min << ", " << c.max << "]");
        EXPECT_EQ(Random::FloatFromUnit(0.0f, c.min, c.max), c.min);
        EXPECT_EQ(Random::FloatFromUnit(1.0f, c.min, c.max), c.max);
        // One pair is given in reverse order, so the bounds are sorted before the check.
        float lo = std::min(c.min, c.max), hi = std::max(c.min, c.max);
        for (float u : {1e-7f, 0.3f, 0.5f, 0.9999999f}) {
            float v = Random::FloatFromUnit(u, c.min, c.max);
            EXPECT_GE(v, lo) << u;
            EXPECT_LE(v, hi) << u;
        }
    }
}

// ---------------------------------------------------------------------------------------
// Ranges

TEST_F(RandomTest, IntRangeExcludesMaxAndCoversEverythingBelow) {
    struct Case {
        int min, max;
    };
    const Case cases[] = {{0, 5}, {-3, 2}, {10, 12}, {-7, -6}, {0, 37}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "[" << c.min << ", " << c.max << ")");
        // One counter for each value of the half-open range; the assertions in the loop keep the
        // index inside it.
        std::vector<int> seen(size_t(c.max - c.min), 0);
        // Even the widest range here, 37 values, gets about 135 draws per value, so a count of
        // zero means a value can't be reached.
        for (int i = 0; i < 5000; ++i) {
            int v = Random::Range(c.min, c.max);
            ASSERT_GE(v, c.min);
            ASSERT_LT(v, c.max);
            ++seen[size_t(v - c.min)];
        }
        for (size_t k = 0; k < seen.size(); ++k) EXPECT_GT(seen[k], 0) << "never drew " << c.min + int(k);
    }
}

TEST_F(RandomTest, IntRangeIsEven) {
    // 100000 draws over 10 values: each count sits within a few standard deviations (95).
    std::vector<int> counts(10, 0);
    for (int i = 0; i < 100000; ++i) ++counts[size_t(Random::Range(0, 10))];
    // The limit of 500 is more than five standard deviations, while a value favoured by 5 percent
    // or more would tend to break it.
    for (int k = 0; k < 10; ++k) EXPECT_NEAR(counts[size_t(k)], 10000, 500) << k;
}

TEST_F(RandomTest, IntRangeEdgeCases) {
    // An empty or reversed range returns min, although max is otherwise excluded.
    EXPECT_EQ(Random::Range(4, 4), 4);
    EXPECT_EQ(Random::Range(5, 2), 5);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(Random::Range(7, 8), 7);
    // The widest span must not overflow.
    bool negative = false, positive = false;
    for (int i = 0; i < 200; ++i) {
        // The span is 2^32 - 1, which doesn't fit an int, so it has to be computed unsigned or
        // wider.
        int v = Random::Range(INT_MIN, INT_MAX);
        ASSERT_LT(v, INT_MAX);
        negative |= v < 0;
        positive |= v > 0;
    }
    EXPECT_TRUE(negative && positive);
}

TEST_F(RandomTest, FloatRangeAndValueStayInside) {
    // Start beyond the opposite ends, so the first draw replaces both.
    float lo = 1e9f, hi = -1e9f;
    for (int i = 0; i < 20000; ++i) {
        float v = Random::Range(-2.0f, 3.0f);
        ASSERT_GE(v, -2.0f);
        ASSERT_LE(v, 3.0f);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        float u = Random::Value();
        ASSERT_GE(u, 0.0f);
        ASSERT_LE(u, 1.0f);
    }
    EXPECT_LT(lo, -1.99f);  // and spread over the whole range
    EXPECT_GT(hi, 2.99f);
    EXPECT_EQ(Random::Range(2.5f, 2.5f), 2.5f);
    float r = Random::Range(5.0f, 1.0f);
    EXPECT_TRUE(r >= 1.0f && r <= 5.0f);
}

// ---------------------------------------------------------------------------------------
// Repeatability

std::vector<float> Draws() {
    std::vector<float> out;
    for (int i = 0; i < 50; ++i) {
        out.push_back(Random::Value());
        out.push_back(float(Random::Range(0, 1000)));
        out.push_back(Random::Range(-5.0f, 5.0f));
        Vec3 s = Random::OnUnitSphere();
        Vec2 c = Random::InsideUnitCircle();
        out.insert(out.end(), {s.x, s.y, s.z, c.x, c.y});
    }
    return out;
}

TEST_F(RandomTest, SameSeedGivesTheSameSequence) {
    Random::Seed(7);
    std::vector<float> a = Draws();
    Random::Seed(7);
    EXPECT_EQ(Draws(), a);
    Random::Seed(8);
    EXPECT_NE(Draws(), a);
}

// ---------------------------------------------------------------------------------------
// Points in shapes. Share checks catch the classic slips: an unsquared radius piles points
// at the centre, a normalised cube piles them toward the corners.

TEST_F(RandomTest, OnUnitSphereIsUnitLengthAndEvenlySpread) {
    const int n = 40000;
    Vec3 sum;
    int capZ = 0, capX = 0, octant = 0;
    for (int i = 0; i < n; ++i) {
        Vec3 p = Random::OnUnitSphere();
        ASSERT_NEAR(p.Magnitude(), 1.0f, 1e-6f);
        sum += p;
        capZ += p.z > 0.5f;
        capX += p.x > 0.5f;
        octant += p.x > 0 && p.y > 0 && p.z > 0;
    }
    // Evenly spread points cancel out, so their mean lies near the centre; a lean to one side
    // would move it.
    EXPECT_LT((sum / float(n)).Magnitude(), 0.02f);
    // A cap above height h covers (1 - h) / 2 of the sphere.
    EXPECT_NEAR(capZ / double(n), 0.25, 0.01);
    // The same share along x as along z, which catches a method that treats its polar axis
    // differently from the others.
    EXPECT_NEAR(capX / double(n), 0.25, 0.01);
    EXPECT_NEAR(octant / double(n), 0.125, 0.01);
}

TEST_F(RandomTest, InsideUnitCircleFillsTheDiskEvenly) {
    const int n = 40000;
    int inner = 0, quadrant = 0;
    for (int i = 0; i < n; ++i) {
        Vec2 p = Random::InsideUnitCircle();
        ASSERT_LE(p.Magnitude(), 1.0f + 1e-6f);
        // Half the radius holds 0.5 * 0.5 = 0.25 of the area. A radius drawn without the square
        // root would put half the points here.
        inner += p.Magnitude() < 0.5f;
        quadrant += p.x > 0 && p.y < 0;
    }
    EXPECT_NEAR(inner / double(n), 0.25, 0.01);  // a quarter of the area
    EXPECT_NEAR(quadrant / double(n), 0.25, 0.01);
}

TEST_F(RandomTest, InsideUnitSphereFillsTheBallEvenly) {
    const int n = 40000;
    int inner = 0, upper = 0;
    for (int i = 0; i < n; ++i) {
        Vec3 p = Random::InsideUnitSphere();
        ASSERT_LE(p.Magnitude(), 1.0f + 1e-6f);
        // Volume grows with the cube of the radius: 0.5 * 0.5 * 0.5 = 0.125. A radius drawn evenly
        // would put half the points here.
        inner += p.Magnitude() < 0.5f;
        upper += p.y > 0;
    }
    EXPECT_NEAR(inner / double(n), 0.125, 0.01);  // an eighth of the volume
    EXPECT_NEAR(upper / double(n), 0.5, 0.01);
}

}  // namespace
