/*
 * Pins the conventions and edge cases of the vector, quaternion, matrix, scalar and colour
 * helpers, so that a changed sign, order or range shows up as a failed case. The coordinate frame
 * is fixed first, and the later tests on angles, blending and matrices build on it. Rotations are
 * mostly judged by what they do to a vector, or compared up to sign, because one rotation has two
 * quaternions and many angle triples. Exact comparison is kept for results that must land on a
 * value without rounding, such as clamped ends. The tests share no state; the damping functions
 * keep their velocity in a variable of the caller, which has to be carried from step to step.
 */
#include "platform/core/Math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// The tolerance bounds the distance between the two points, not each component. A NaN makes the
// comparison false and so counts as a failure.
testing::AssertionResult Near(Vec3 actual, Vec3 expected, float tolerance = 1e-4f) {
    if (Vec3::Distance(actual, expected) <= tolerance) return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not ("
           << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

// Two quaternions name the same rotation when they are equal up to sign.
testing::AssertionResult SameRotation(Quat a, Quat b, float tolerance = 1e-4f) {
    // Normalising takes out any difference in length, and the absolute value treats q and -q
    // alike. The dot product is the cosine of half the angle between the rotations, so the default
    // tolerance of 1e-4 lets about 1.6 degrees pass.
    float d = std::fabs(Quat::Dot(a.Normalized(), b.Normalized()));
    if (d >= 1.0f - tolerance) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w
                                       << ") and (" << b.x << ", " << b.y << ", " << b.z << ", "
                                       << b.w << ") differ, |dot| " << d;
}

// Heading in degrees from -180 to 180, measured from +z toward +x at the place where q sends
// forward. A 90 degree yaw sends forward to (1,0,0), and atan2(1, 0) gives 90. It says nothing
// useful when q turns forward straight up or down.
float Yaw(Quat q) {
    Vec3 f = q * Vec3::Forward();
    return std::atan2(f.x, f.z) * Mathf::Rad2Deg;
}

// ---------------------------------------------------------------------------------------
// The frame: y up, +z forward, +x right, positive turns by the left-hand rule.

struct TurnCase {
    const char* name;
    Quat rotation;
    Vec3 input;
    Vec3 expected;
};

TEST(MathFrame, PositiveTurnsFollowTheGameFrame) {
    // Quarter turns about one axis at a time, so a wrong sign sends the vector to the opposite
    // side instead of slightly off. The last two rows cover an axis that isn't of unit length and
    // one that has no direction.
    const TurnCase cases[] = {
        {"yaw 90 turns forward to right", Quat::AngleAxis(90, Vec3::Up()), Vec3::Forward(),
         Vec3::Right()},
        {"Euler yaw the same", Quat::Euler(0, 90, 0), Vec3::Forward(), Vec3::Right()},
        {"yaw 90 turns right to back", Quat::AngleAxis(90, Vec3::Up()), Vec3::Right(),
         Vec3::Back()},
        {"pitch 90 tips the nose down", Quat::Euler(90, 0, 0), Vec3::Forward(), Vec3::Down()},
        {"pitch 90 tips up to forward", Quat::AngleAxis(90, Vec3::Right()), Vec3::Up(),
         Vec3::Forward()},
        {"roll 90 lifts right to up", Quat::Euler(0, 0, 90), Vec3::Right(), Vec3::Up()},
        {"the axis is normalised", Quat::AngleAxis(90, Vec3{0, 5, 0}), Vec3::Forward(),
         Vec3::Right()},
        {"a zero axis is no turn", Quat::AngleAxis(90, Vec3::Zero()), Vec3::Forward(),
         Vec3::Forward()},
    };
    for (const auto& c : cases) EXPECT_TRUE(Near(c.rotation * c.input, c.expected)) << c.name;
    // Compared exactly, as the products involve only zeros and ones. This fixes the handedness of
    // the cross product to match the frame.
    EXPECT_EQ(Vec3::Cross(Vec3::Right(), Vec3::Up()), Vec3::Forward());
}

TEST(MathFrame, EulerAppliesZThenXThenY) {
    // Each pair of angles gives a different answer for every other order.
    EXPECT_TRUE(Near(Quat::Euler(90, 90, 0) * Vec3::Forward(), Vec3::Down()));
    // Roll first takes up to left, then yaw takes left to forward. With yaw first, up would stay
    // put and the roll would end at left.
    EXPECT_TRUE(Near(Quat::Euler(0, 90, 90) * Vec3::Up(), Vec3::Forward()));
    // Roll takes right to up, then pitch takes up to forward. With pitch first, right would stay
    // put and the roll would end at up.
    EXPECT_TRUE(Near(Quat::Euler(90, 0, 90) * Vec3::Right(), Vec3::Forward()));
    EXPECT_TRUE(Near(Quat::Euler(Vec3{90, 0, 90}) * Vec3::Right(), Vec3::Forward()));
}

TEST(MathFrame, QuaternionProductAppliesTheRightFactorFirst) {
    Quat yaw = Quat::AngleAxis(90, Vec3::Up()), pitch = Quat::AngleAxis(90, Vec3::Right());
    EXPECT_TRUE(Near((yaw * pitch) * Vec3::Forward(), yaw * (pitch * Vec3::Forward())));
    // Pitch tips forward to down, which the yaw then leaves alone. In the reverse product below,
    // yaw turns forward to right and the pitch about right leaves that alone, so the two orders
    // can't be confused.
    EXPECT_TRUE(Near((yaw * pitch) * Vec3::Forward(), Vec3::Down()));
    EXPECT_TRUE(Near((pitch * yaw) * Vec3::Forward(), Vec3::Right()));
    EXPECT_TRUE(SameRotation(yaw * Quat::Inverse(yaw), Quat::Identity()));
}

// ---------------------------------------------------------------------------------------
// Euler angles read back

TEST(MathEuler, IdentityReadsExactlyZero) {
    Vec3 e = Quat::Identity().EulerAngles();
    EXPECT_EQ(e, Vec3::Zero());
    // -0.0f compares equal to 0.0f, so the check above can't see a negative zero; the sign bits
    // need their own.
    EXPECT_FALSE(std::signbit(e.x) || std::signbit(e.y) || std::signbit(e.z));
    EXPECT_EQ(Quat::Euler(0, 0, 0).EulerAngles(), Vec3::Zero());
}

TEST(MathEuler, NegativeAnglesComeBackInZeroTo360) {
    // Angles are read back in the range from 0 up to but not including 360, so -30 comes back as
    // 330.
    EXPECT_NEAR(Quat::Euler(-30, 0, 0).EulerAngles().x, 330.0f, 1e-3f);
    EXPECT_NEAR(Quat::Euler(0, -90, 0).EulerAngles().y, 270.0f, 1e-3f);
    EXPECT_NEAR(Quat::Euler(0, 0, -45).EulerAngles().z, 315.0f, 1e-3f);
}

TEST(MathEuler, RoundTripsAwayFromGimbalLock) {
    // The pitches stay strictly between -90 and 90. Beyond that the same rotation is also
    // described by another triple, and comparing component by component would no longer work.
    const Vec3 angles[] = {
        {10, 20, 30},   {-30, 0, 0},    {0, 180, 0},     {0, 270, 0},    {45, 135, -60},
        {80, 359, 1},   {-80, -170, 170}, {30, 0, 180},  {-45, 720, 90}, {5, -5, 355},
        {89, 10, 20},   {0, 0, 359.5f},
    };
    for (Vec3 a : angles) {
        SCOPED_TRACE(testing::Message() << "Euler(" << a.x << ", " << a.y << ", " << a.z << ")");
        Vec3 e = Quat::Euler(a).EulerAngles();
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(e[i], 0.0f);
            EXPECT_LT(e[i], 360.0f);
            // The input is first brought into the same range, so 720 is expected back as 0 and -60
            // as 300.
            float diff = std::fabs(e[i] - Mathf::Repeat360(a[i]));
            // Takes the shorter way round the circle: 359.99 read back for 0 is off by 0.01, not
            // by 359.99.
            EXPECT_LT(std::min(diff, 360.0f - diff), 0.05f) << "component " << i;
        }
    }
}

TEST(MathEuler, AtGimbalLockTheAnglesStillGiveTheSameRotation) {
    // With the nose straight down or up, yaw and roll turn about the same line and can't be told
    // apart. At pitch 90 a roll acts as a yaw the other way, so (90, 30, 40) and (90, 350, 0) are
    // one rotation, and only the rotation is compared.
    const Vec3 angles[] = {{90, 30, 0}, {90, 30, 40}, {-90, 10, 70}, {270, 200, 10}};
    for (Vec3 a : angles) {
        Quat q = Quat::Euler(a);
        Vec3 e = q.EulerAngles();
        EXPECT_TRUE(SameRotation(Quat::Euler(e), q, 1e-3f))
            << "Euler(" << a.x << ", " << a.y << ", " << a.z << ") read back as (" << e.x << ", "
            << e.y << ", " << e.z << ")";
    }
}

// ---------------------------------------------------------------------------------------
// Building and blending rotations

TEST(MathRotation, LookRotationPointsForwardAlongTheDirection) {
    // Mostly not of unit length, to show that only the direction counts. None is vertical, since
    // up would then give no hint for the roll; that case has its own test.
    const Vec3 dirs[] = {{1, 0, 0},  {0, 0, -1}, {1, 0, 1},   {-3, 2, 1},
                         {0, -1, 2}, {0.2f, 0.9f, -0.1f}};
    for (Vec3 d : dirs) {
        SCOPED_TRACE(testing::Message() << "(" << d.x << ", " << d.y << ", " << d.z << ")");
        Quat q = Quat::LookRotation(d);
        EXPECT_TRUE(Near(q * Vec3::Forward(), d.Normalized()));
        // Up stays as upright as the direction allows, and right stays level.
        EXPECT_GT(Vec3::Dot(q * Vec3::Up(), Vec3::Up()), 0.0f);
        // A right axis with no height means the result has no roll.
        EXPECT_NEAR((q * Vec3::Right()).y, 0.0f, 1e-5f);
    }
    EXPECT_TRUE(SameRotation(Quat::LookRotation(Vec3::Forward()), Quat::Identity()));
    EXPECT_NEAR(Quat::LookRotation(Vec3::Back()).EulerAngles().y, 180.0f, 1e-3f);
    EXPECT_NEAR(Quat::LookRotation(Vec3::Right()).EulerAngles().y, 90.0f, 1e-3f);
}

TEST(MathRotation, LookRotationHonoursUpAndSurvivesDegenerateInput) {
    // This up is already perpendicular to the direction, so it can be met exactly. It rolls the
    // view by a quarter turn.
    Quat q = Quat::LookRotation(Vec3::Forward(), Vec3::Right());
    EXPECT_TRUE(Near(q * Vec3::Up(), Vec3::Right()));
    EXPECT_TRUE(Near(q * Vec3::Forward(), Vec3::Forward()));

    // Looking straight along up: forward still lands on the direction, and the result is
    // a proper rotation.
    for (Vec3 d : {Vec3::Up(), Vec3::Down()}) {
        // Direction and up are parallel here, so their cross product is zero and gives no right
        // axis. The roll is left open; only forward and the unit length are checked.
        Quat s = Quat::LookRotation(d);
        EXPECT_TRUE(Near(s * Vec3::Forward(), d));
        EXPECT_NEAR(std::sqrt(Quat::Dot(s, s)), 1.0f, 1e-5f);
    }
    // No direction at all gives the identity rather than NaN.
    EXPECT_EQ(Quat::LookRotation(Vec3::Zero()), Quat::Identity());
}

TEST(MathRotation, FromToRotationTurnsOneDirectionOntoTheOther) {
    // Perpendicular, equal and opposite pairs, some not of unit length. For opposite vectors the
    // cross product is zero, so the axis has to come from elsewhere; any perpendicular one will
    // do, which is why only the landing point is checked.
    const std::pair<Vec3, Vec3> pairs[] = {
        {{1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}, {1, 1, 0}}, {{1, 2, 3}, {1, 2, 3}},
        {{1, 0, 0}, {-1, 0, 0}}, {{0, 0, 2}, {0, 0, -1}}, {{0, 1, 1}, {0, -1, -1}},
    };
    for (auto [from, to] : pairs) {
        // Both sides are normalised because a rotation keeps length and the pairs differ in it.
        EXPECT_TRUE(Near(Quat::FromToRotation(from, to) * from.Normalized(), to.Normalized()))
            << "(" << from.x << ", " << from.y << ", " << from.z << ") to (" << to.x << ", "
            << to.y << ", " << to.z << ")";
    }
}

TEST(MathRotation, LerpIsNormalisedClampedAndTakesTheShortWay) {
    Quat a = Quat::Identity(), b = Quat::Euler(0, 90, 0);
    Quat mid = Quat::Lerp(a, b, 0.5f);
    // The plain average of these two quaternions has a length of only about 0.924, so this fails
    // if the result isn't normalised.
    EXPECT_NEAR(Quat::Dot(mid, mid), 1.0f, 1e-5f);
    // Half-way is exact even for a lerp, by symmetry; away from the middle it isn't, as the slerp
    // test shows.
    EXPECT_NEAR(Yaw(mid), 45.0f, 1e-3f);
    // A factor outside 0 to 1 is clamped to the nearer end.
    EXPECT_TRUE(SameRotation(Quat::Lerp(a, b, 2.0f), b));
    EXPECT_TRUE(SameRotation(Quat::Lerp(a, b, -1.0f), a));

    // 10 and 350 degrees are 20 apart, not 340; -b is the same rotation as b.
    Quat y10 = Quat::Euler(0, 10, 0), y350 = Quat::Euler(0, 350, 0);
    // The two quaternions have a negative dot product, so one must be negated before blending.
    // Without that the result would face 180 instead of 0.
    EXPECT_NEAR(Yaw(Quat::Lerp(y10, y350, 0.5f)), 0.0f, 1e-3f);
    Quat negB{-b.x, -b.y, -b.z, -b.w};
    EXPECT_TRUE(SameRotation(Quat::Lerp(a, negB, 0.3f), Quat::Lerp(a, b, 0.3f)));
}

TEST(MathRotation, SlerpTurnsAtAConstantRate) {
    // Over a wide turn a normalised lerp runs ahead in the middle; slerp does not.
    Quat a = Quat::Identity(), b = Quat::Euler(0, 160, 0);
    for (float t : {0.0f, 0.1f, 0.25f, 0.5f, 0.8f, 1.0f})
        EXPECT_NEAR(Yaw(Quat::Slerp(a, b, t)), 160.0f * t, 1e-2f) << "t " << t;
    // At a quarter of the way the lerp has reached only about 34.5 degrees of the 40 that a
    // constant rate gives. This shows that the loop above can tell the two apart.
    EXPECT_GT(std::fabs(Yaw(Quat::Lerp(a, b, 0.25f)) - 40.0f), 1.0f);

    EXPECT_TRUE(SameRotation(Quat::Slerp(a, b, 1.5f), b));
    EXPECT_NEAR(Yaw(Quat::Slerp(Quat::Euler(0, 10, 0), Quat::Euler(0, 350, 0), 0.5f)), 0.0f,
                1e-3f);
    // Nearly equal rotations must not divide by a vanishing sine.
    Quat c = Quat::Euler(0, 0.001f, 0), s = Quat::Slerp(a, c, 0.5f);
    // At 0.001 degrees the cosine rounds to 1 in float, the sine of the recovered angle is 0, and
    // the slerp weights would become 0/0.
    EXPECT_FALSE(std::isnan(s.w));
    EXPECT_TRUE(SameRotation(s, Quat::Euler(0, 0.0005f, 0)));
}

TEST(MathRotation, RotateTowardsStepsByAtMostTheGivenAngle) {
    Quat from = Quat::Identity(), to = Quat::Euler(0, 90, 0);
    Quat step = Quat::RotateTowards(from, to, 30.0f);
    EXPECT_NEAR(Quat::Angle(from, step), 30.0f, 1e-2f);
    EXPECT_NEAR(Yaw(step), 30.0f, 1e-2f);
    // The step is larger than the 90 degrees left, so it must stop at the goal. The tolerance is
    // much tighter than the default because this is a landing, not an approximation.
    EXPECT_TRUE(SameRotation(Quat::RotateTowards(from, to, 120.0f), to, 1e-6f));
    EXPECT_NEAR(Quat::Angle(from, to), 90.0f, 1e-3f);
    // Exactly zero is demanded: a dot product one float step below 1, put through acos, would read
    // as about 0.04 degrees.
    EXPECT_EQ(Quat::Angle(to, to), 0.0f);
}

// ---------------------------------------------------------------------------------------
// Vectors and scalars

TEST(MathVector, SlerpSweepsDirectionAndBlendsLength) {
    EXPECT_TRUE(Near(Vec3::Slerp(Vec3::Forward(), Vec3::Right(), 0.5f),
                     Vec3{std::sqrt(0.5f), 0, std::sqrt(0.5f)}));
    // Length and direction blend separately: the length is half-way from 2 to 4 and the direction
    // half-way at 45 degrees. A plain lerp would give (2,0,1), only 2.24 long and 63 degrees from
    // forward.
    Vec3 v = Vec3::Slerp(Vec3::Forward() * 2, Vec3::Right() * 4, 0.5f);
    EXPECT_NEAR(v.Magnitude(), 3.0f, 1e-4f);
    EXPECT_NEAR(Vec3::Angle(v, Vec3::Forward()), 45.0f, 1e-3f);
    EXPECT_TRUE(Near(Vec3::Slerp(Vec3::Forward(), Vec3::Right(), 7.0f), Vec3::Right()));
    EXPECT_TRUE(Near(Vec3::Slerp(Vec3::Forward(), Vec3::Right(), -1.0f), Vec3::Forward()));

    // Opposite directions: any perpendicular half-way point, but a unit one.
    Vec3 h = Vec3::Slerp(Vec3::Forward(), Vec3::Back(), 0.5f);
    EXPECT_NEAR(h.Magnitude(), 1.0f, 1e-4f);
    EXPECT_NEAR(Vec3::Dot(h, Vec3::Forward()), 0.0f, 1e-4f);
}

TEST(MathVector, MoveTowardsStepsAndLandsExactly) {
    struct Case {
        float from, to, maxDelta, expected;
    };
    // Upward, downward, a step longer than the way, no way to go, and a step of exactly the
    // distance.
    const Case cases[] = {{0, 10, 3, 3}, {10, 0, 3, 7}, {0, 10, 20, 10}, {-2, -2, 1, -2},
                          {0, 0.5f, 0.5f, 0.5f}};
    for (const auto& c : cases)
        EXPECT_EQ(Mathf::MoveTowards(c.from, c.to, c.maxDelta), c.expected)
            << c.from << " -> " << c.to << " by " << c.maxDelta;

    Vec3 from{1, 1, 1}, to{4, 5, 1};  // 5 apart
    // The way is (3,4,0), 5 long, so one unit along it adds (0.6, 0.8, 0).
    EXPECT_TRUE(Near(Vec3::MoveTowards(from, to, 1), Vec3{1.6f, 1.8f, 1}));
    // Slightly more than 5, so that rounding in the computed distance can't leave it short. The
    // goal itself must come back, hence the exact comparison.
    EXPECT_EQ(Vec3::MoveTowards(from, to, 5.0001f), to);
    // The distance is zero, so dividing by it to get a direction would give NaN.
    EXPECT_EQ(Vec3::MoveTowards(to, to, 1), to);
    EXPECT_EQ(Vec2::MoveTowards({0, 0}, {3, 4}, 6), (Vec2{3, 4}));
    EXPECT_NEAR(Vec2::MoveTowards({0, 0}, {3, 4}, 2).Magnitude(), 2.0f, 1e-5f);
}

TEST(MathScalar, ClampLerpAndRepeat) {
    const std::pair<float, float> clamp01[] = {{-1, 0}, {0, 0}, {0.25f, 0.25f}, {1, 1}, {7, 1}};
    for (auto [in, out] : clamp01) EXPECT_EQ(Mathf::Clamp01(in), out) << in;

    EXPECT_EQ(Mathf::Lerp(2, 4, 0.5f), 3.0f);
    EXPECT_EQ(Mathf::Lerp(2, 4, 1.5f), 4.0f);
    EXPECT_EQ(Mathf::Lerp(2, 4, -1.0f), 2.0f);
    // Without the clamp it runs past the end: 2 + (4 - 2) * 1.5 = 5.
    EXPECT_EQ(Mathf::LerpUnclamped(2, 4, 1.5f), 5.0f);
    // With a tolerance of 0 the clamped end must be met without any rounding error.
    EXPECT_TRUE(Near(Vec3::Lerp(Vec3::Zero(), Vec3::One(), 3.0f), Vec3::One(), 0));
    EXPECT_EQ(Mathf::InverseLerp(2, 4, 3), 0.5f);
    EXPECT_EQ(Mathf::InverseLerp(2, 4, 9), 1.0f);
    // An empty span would divide 0 by 0; the result is defined as 0.
    EXPECT_EQ(Mathf::InverseLerp(3, 3, 3), 0.0f);
    EXPECT_EQ(Mathf::Clamp(5, 0, 3), 3);

    // The last pair is the awkward one. Floats near 360 are about 3e-5 apart, so -1e-6 + 360
    // rounds to 360 itself and has to be folded back to 0.
    const std::pair<float, float> repeat[] = {
        {-30, 330}, {360, 0}, {720.5f, 0.5f}, {-360, 0}, {-720, 0}, {359, 359}, {-1e-6f, 0}};
    for (auto [in, out] : repeat) {
        float r = Mathf::Repeat360(in);
        EXPECT_NEAR(r, out, 1e-3f) << in;
        EXPECT_LT(r, 360.0f) << in;
        // The remainder of -360 is a negative zero, which passes both checks above and must still
        // be turned into a plain one.
        EXPECT_FALSE(std::signbit(r)) << in;
    }
}

// ---------------------------------------------------------------------------------------
// Matrices

TEST(MathMatrix, TrsPlacesPointsAndInverseUndoesIt) {
    // The scale differs on each axis and the rotation is about all three, so swapped steps or axes
    // can't cancel out. No scale is zero, as the inverse is needed below.
    Vec3 t{3, -2, 5}, s{2, 0.5f, 3};
    Quat r = Quat::Euler(20, 130, -40);
    Mat4 m = Mat4::TRS(t, r, s);
    const Vec3 points[] = {{0, 0, 0}, {1, 0, 0}, {0.5f, -2, 4}, {-7, 3, 1}};
    for (Vec3 p : points) {
        Vec3 world = m.MultiplyPoint3x4(p);
        // The order TRS stands for: scale first, then rotate, then move.
        EXPECT_TRUE(Near(world, t + r * Vec3::Scale(s, p)));
        EXPECT_TRUE(Near(m.MultiplyPoint(p), world));
        // A vector is a direction, so the translation must not reach it.
        EXPECT_TRUE(Near(m.MultiplyVector(p), r * Vec3::Scale(s, p)));
        EXPECT_TRUE(Near(m.Inverse().MultiplyPoint3x4(world), p));
    }
    Mat4 id = m * m.Inverse();
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            EXPECT_NEAR(id.At(row, col), row == col ? 1.0f : 0.0f, 1e-5f) << row << "," << col;

    EXPECT_TRUE(Near(Mat4::Rotate(r).MultiplyVector(Vec3{1, 2, 3}), r * Vec3{1, 2, 3}));
    // The rightmost factor acts on the point first, as with quaternions.
    Mat4 composed = Mat4::Translate(t) * Mat4::Rotate(r) * Mat4::Scale(s);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(composed.m[i], m.m[i], 1e-5f) << i;
    // Column-major with translation in the last column, as OpenGL takes it.
    EXPECT_EQ(m.m[12], t.x);
    // At takes the row first: row 1 of column 3 is element 3 * 4 + 1 = 13.
    EXPECT_EQ(m.At(1, 3), t.y);
}

TEST(MathMatrix, PerspectiveMapsTheFrustumOntoTheClipCube) {
    const float fov = 60, aspect = 0.5625f, n = 0.3f, f = 100;
    Mat4 p = Mat4::Perspective(fov, aspect, n, f);
    float halfH = std::tan(fov * 0.5f * Mathf::Deg2Rad);
    // View space looks along +z, so the near plane lies at z = n. It maps to depth -1 and the far
    // plane to +1.
    EXPECT_NEAR(p.MultiplyPoint({0, 0, n}).z, -1.0f, 1e-4f);
    EXPECT_NEAR(p.MultiplyPoint({0, 0, f}).z, 1.0f, 1e-4f);
    for (float d : {n, 1.0f, 10.0f, f}) {
        // The top right corner of the view at distance d. At d = 10 the half height is about 5.77
        // and the half width 3.25, and the divide by distance brings every such corner to (1, 1).
        Vec3 corner = p.MultiplyPoint({d * halfH * aspect, d * halfH, d});
        EXPECT_NEAR(corner.x, 1.0f, 1e-4f) << d;   // +x stays right
        EXPECT_NEAR(corner.y, 1.0f, 1e-4f) << d;   // +y stays up
    }
    // Depth grows with distance, and the inverse brings a clip point back to view space.
    EXPECT_LT(p.MultiplyPoint({0, 0, 5}).z, p.MultiplyPoint({0, 0, 6}).z);
    // Off the axis and at a middle depth, so x, y and z all take part. Depth 12 already maps to
    // about 0.956, close to the far end, which is why the way back gets a wider tolerance.
    Vec3 view{1.5f, -0.7f, 12};
    EXPECT_TRUE(Near(p.Inverse().MultiplyPoint(p.MultiplyPoint(view)), view, 1e-3f));

    // The vertical range -2 to 6 isn't centred on zero, so an offset that is left out or has the
    // wrong sign shows. Two opposite corners fix both scale and offset on each axis.
    Mat4 o = Mat4::Ortho(-4, 4, -2, 6, 1, 11);
    EXPECT_TRUE(Near(o.MultiplyPoint({-4, -2, 1}), {-1, -1, -1}));
    EXPECT_TRUE(Near(o.MultiplyPoint({4, 6, 11}), {1, 1, 1}));
}

TEST(MathMatrix, SingularInverseStaysFinite) {
    // Flattening y makes the determinant zero, and dividing by it would fill the matrix with
    // infinities or NaN. Which matrix comes back is left open.
    Mat4 inv = Mat4::Scale({1, 0, 1}).Inverse();
    for (int i = 0; i < 16; ++i) EXPECT_TRUE(std::isfinite(inv.m[i])) << i;
}

// ---------------------------------------------------------------------------------------
// SmoothDamp, as the follow camera uses it

TEST(MathSmoothDamp, OneStepMatchesTheCriticallyDampedFormula) {
    // Worked by hand (in double precision) from omega = 2 / smoothTime,
    // e = 1 / (1 + x + 0.48 x^2 + 0.235 x^3).
    float velocity = 0.5f;
    // Here x = 2 / 0.3 * 0.02 = 0.1333 and e = 0.8753. The offset is -3 and the step term (0.5 -
    // 6.667 * 3) * 0.02 = -0.39, so the result is 4 - 3.39 * 0.8753 = 1.0326. The velocity becomes
    // (0.5 + 6.667 * 0.39) * 0.8753 = 2.7135.
    float next = Mathf::SmoothDamp(1.0f, 4.0f, velocity, 0.3f, 0.02f);
    EXPECT_NEAR(next, 1.0326246f, 2e-6f);
    EXPECT_NEAR(velocity, 2.7135291f, 2e-5f);

    // Start and goal share y and z, so the vector version moves along x only and must repeat the
    // scalar numbers.
    Vec3 v3{0.5f, 0, 0};
    Vec3 next3 = Vec3::SmoothDamp({1, 7, 0}, {4, 7, 0}, v3, 0.3f, 0.02f);
    EXPECT_TRUE(Near(next3, {1.0326246f, 7, 0}, 1e-5f));
    EXPECT_TRUE(Near(v3, {2.7135291f, 0, 0}, 1e-4f));
}

TEST(MathSmoothDamp, ConvergesWithoutOvershoot) {
    for (float goal : {10.0f, -10.0f}) {
        float x = 0, v = 0;
        float last = x;
        // 200 steps of 0.02 s are 4 s, about 13 smoothing times, enough to settle.
        for (int i = 0; i < 200; ++i) {
            x = Mathf::SmoothDamp(x, goal, v, 0.3f, 0.02f);
            // The start is 0, so comparing absolute values serves both signs of the goal.
            ASSERT_LE(std::fabs(x), std::fabs(goal)) << "step " << i;
            ASSERT_GE(std::fabs(x), std::fabs(last)) << "went back at step " << i;
            last = x;
        }
        EXPECT_NEAR(x, goal, 1e-3f);
    }

    Vec3 p{0, 0, 0}, v{0, 0, 0}, goal{3, 4, -12};
    float distance = Vec3::Distance(p, goal);
    for (int i = 0; i < 200; ++i) {
        p = Vec3::SmoothDamp(p, goal, v, 0.3f, 0.02f);
        // What is left of the way, projected on the goal direction: it turns negative once the
        // point has passed the goal.
        ASSERT_GE(Vec3::Dot(goal - p, goal), -1e-4f) << "passed the goal at step " << i;
        ASSERT_LE(Vec3::Distance(p, goal), distance) << "went back at step " << i;
        distance = Vec3::Distance(p, goal);
        // It moves straight along the line from the start to the goal.
        ASSERT_LT(Vec3::Cross(p, goal).Magnitude(), 1e-3f);
    }
    EXPECT_TRUE(Near(p, goal, 1e-2f));
}

TEST(MathSmoothDamp, PassingTheGoalLandsOnItAndStops) {
    // Arriving fast, the step would carry it past the goal.
    float v = 1000;
    // Unchecked, the formula would end near 17.6. The result must be exactly the goal, with the
    // velocity cleared so that the next step doesn't carry it on.
    EXPECT_EQ(Mathf::SmoothDamp(0, 10, v, 0.3f, 0.02f), 10.0f);
    EXPECT_EQ(v, 0.0f);
    // The same from the other side, since the test for passing the goal depends on the direction
    // of travel.
    v = -1000;
    EXPECT_EQ(Mathf::SmoothDamp(0, -10, v, 0.3f, 0.02f), -10.0f);
    EXPECT_EQ(v, 0.0f);

    Vec3 v3{0, 0, 1000};
    EXPECT_EQ(Vec3::SmoothDamp({1, 2, 0}, {1, 2, 10}, v3, 0.3f, 0.02f), (Vec3{1, 2, 10}));
    EXPECT_EQ(v3, Vec3::Zero());
}

TEST(MathSmoothDamp, TrailsAMovingTargetAtAConstantDistance) {
    const float speed = 2.0f, smoothTime = 0.3f, dt = 0.02f;
    float goal = 0, x = 0, v = 0;
    Vec3 goal3{}, p3{}, v3{};
    // Of unit length, so the 3D goal moves at the same speed as the scalar one and the two lags
    // can be compared.
    const Vec3 dir = Vec3{1, 0, 2}.Normalized();
    // The goal moves before the follower, so the lag is measured after the follower has reacted to
    // the newest position.
    auto step = [&] {
        goal += speed * dt;
        x = Mathf::SmoothDamp(x, goal, v, smoothTime, dt);
        goal3 += dir * (speed * dt);
        p3 = Vec3::SmoothDamp(p3, goal3, v3, smoothTime, dt);
    };
    for (int i = 0; i < 150; ++i) step();  // 3 s: ten smoothing times

    const float lag = goal - x, lag3 = Vec3::Distance(goal3, p3);
    // A critically damped follower lags by speed * smoothTime; the step formula sits close.
    EXPECT_NEAR(lag, speed * smoothTime, 0.05f * speed * smoothTime);
    // The lag is a distance and so must not depend on the direction of travel.
    EXPECT_NEAR(lag3, lag, 1e-3f);
    for (int i = 0; i < 100; ++i) {
        float before = x;
        step();
        // Once settled, the gap no longer changes and the follower covers the goal's own 0.04
        // units per frame.
        ASSERT_NEAR(goal - x, lag, 1e-4f) << "frame " << i;
        ASSERT_NEAR(x - before, speed * dt, 1e-4f) << "frame " << i;
        ASSERT_NEAR(Vec3::Distance(goal3, p3), lag3, 1e-4f) << "frame " << i;
    }
}

TEST(MathSmoothDamp, MaxSpeedLimitsOnlyWhenPositive) {
    const float dt = 0.02f;
    // maxSpeed <= 0: no limit, the same path as an unreachable limit.
    for (float noLimit : {0.0f, -1.0f}) {
        float a = 0, va = 0, b = 0, vb = 0;
        for (int i = 0; i < 100; ++i) {
            a = Mathf::SmoothDamp(a, 100, va, 0.3f, dt, noLimit);
            // A limit this high is out of reach for a way of 100, so both paths must agree.
            b = Mathf::SmoothDamp(b, 100, vb, 0.3f, dt, 1e9f);
            ASSERT_NEAR(a, b, 1e-3f) << "maxSpeed " << noLimit << " step " << i;
        }
        EXPECT_GT(a, 99.0f);
    }

    // A limit of 5 units/s: after settling it moves at about 5 units/s, far short of 100.
    float x = 0, v = 0;
    for (int i = 0; i < 100; ++i) {
        float before = x;
        x = Mathf::SmoothDamp(x, 100, v, 0.3f, dt, 5.0f);
        // The 5 percent leaves room for the difference between the limit and the speed of a single
        // step.
        ASSERT_LE((x - before) / dt, 5.0f * 1.05f) << "step " << i;
    }
    // At 5 units/s for 2 s it covers about 10 units. The tolerance of 1.5 leaves room for the
    // run-up from rest.
    EXPECT_NEAR(x, 5.0f * 100 * dt, 1.5f);

    Vec3 p{}, v3{};
    for (int i = 0; i < 100; ++i) p = Vec3::SmoothDamp(p, {0, 0, 100}, v3, 0.3f, dt, 5.0f);
    // In 3D the limit applies to the length of the motion, which along one axis equals the scalar
    // case.
    EXPECT_NEAR(p.z, x, 1e-3f);
}

TEST(MathSmoothDamp, DegenerateStepsStayFinite) {
    float v = 3;
    EXPECT_EQ(Mathf::SmoothDamp(2, 8, v, 0.3f, 0.0f), 2.0f);  // no time, no move
    // The velocity is kept, so a frame without time doesn't interrupt the motion.
    EXPECT_EQ(v, 3.0f);
    v = 0;
    // A smoothing time of 0 would make omega = 2 / smoothTime infinite, so it has to be bounded
    // before the division.
    float x = Mathf::SmoothDamp(2, 8, v, 0.0f, 0.02f);  // no smoothing: straight there
    EXPECT_FALSE(std::isnan(x) || std::isnan(v));
    EXPECT_NEAR(x, 8.0f, 1e-3f);
}

// ---------------------------------------------------------------------------------------
// Colours from level data

TEST(MathColor, FromHexReadsBytesAndRejectsAnythingElse) {
    Color c;
    ASSERT_TRUE(Color::FromHex("#ff8000", c));
    // Six digits leave alpha at 1. The byte 80 is 128 of 255, about 0.502 and not exactly a half.
    EXPECT_EQ(c, Color(1, 128 / 255.0f, 0, 1));
    ASSERT_TRUE(Color::FromHex("#0000FF80", c));
    EXPECT_EQ(c, Color(0, 0, 1, 128 / 255.0f));

    // A missing #, wrong digit counts and letters beyond f. The ones with signs or a space have
    // the right length and would pass a number parser such as strtol, so each character must be
    // checked as a hex digit.
    const char* bad[] = {"ff8000", "#ff80", "#ff80000", "#gg0000", "#-1-1-1", "#+f+f+f",
                         "# f0f0f", "", "#"};
    for (const char* text : bad) {
        Color out = Color::Red();
        EXPECT_FALSE(Color::FromHex(text, out)) << '"' << text << '"';
        // A rejected text must leave the caller's colour as it was, so a default set beforehand
        // survives.
        EXPECT_EQ(out, Color::Red()) << '"' << text << '"';
    }
    EXPECT_FALSE(Color::FromHex(nullptr, c));
}

}  // namespace
