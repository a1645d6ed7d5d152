#pragma once
// Vector comparisons for tests. EXPECT_VEC_NEAR uses the tolerance `kVecNearTolerance`
// that the test's own fixture header declares, and names the expression on failure.
#include <gtest/gtest.h>

#include "platform/core/Math.h"

inline void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}
#define EXPECT_VEC_NEAR(a, b)                  \
    do {                                       \
        SCOPED_TRACE(#a);                      \
        ExpectNear(a, b, kVecNearTolerance);   \
    } while (0)
