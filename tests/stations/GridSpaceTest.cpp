// Grid slot arithmetic: x first, then rows towards -z, then layers upwards, wrapping past
// the last cell; cell centres on x and z, the cell floor on y.
#include <gtest/gtest.h>

#include "stations/GridSpace.h"

namespace {

void ExpectVec(Vec3 got, Vec3 want) {
    EXPECT_NEAR(got.x, want.x, 1e-5f);
    EXPECT_NEAR(got.y, want.y, 1e-5f);
    EXPECT_NEAR(got.z, want.z, 1e-5f);
}

TEST(GridSpaceTest, CellsFillAlongXThenTowardsMinusZThenUpwards) {
    const GridSpace grid({0, 0, 0}, {2, 3, 2}, {1, 1, 1});
    struct Case {
        int index;
        Vec3 want;
    } cases[] = {
        {0, {0.5f, 0, -0.5f}},  {1, {1.5f, 0, -0.5f}},  {2, {0.5f, 0, -1.5f}},  {3, {1.5f, 0, -1.5f}},
        {4, {0.5f, 1, -0.5f}},  {7, {1.5f, 1, -1.5f}},  {8, {0.5f, 2, -0.5f}},  {11, {1.5f, 2, -1.5f}},
        {12, {0.5f, 0, -0.5f}},  // past the 12 cells: back to the bottom layer
        {17, {1.5f, 1, -0.5f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        ExpectVec(grid.GetPos(c.index), c.want);
        ExpectVec(GridSpace::calculatePoint({0, 0, 0}, {2, 3, 2}, {1, 1, 1}, c.index), c.want);
    }
}

TEST(GridSpaceTest, SpacingAndCornerScaleAndShiftEveryCell) {
    const GridSpace grid({1, 2, 3}, {3, 2, 2}, {0.5f, 0.25f, 2});
    ExpectVec(grid.CornerOffset, {0.25f, 0, -1});
    ExpectVec(grid.GetPos(0), Vec3(1, 2, 3) + grid.CornerOffset);
    ExpectVec(grid.GetPos(2), {2.25f, 2, 2});       // third along x
    ExpectVec(grid.GetPos(3), {1.25f, 2, 0});       // second row, 2 further towards -z
    ExpectVec(grid.GetPos(6), {1.25f, 2.25f, 2});   // second layer
    ExpectVec(GridSpace::calculatePoint({1, 2, 3}, {3, 2, 2}, {0.5f, 0.25f, 2}, 6), grid.GetPos(6));
}

TEST(GridSpaceTest, DegenerateCountsNeverDivideByZero) {
    // Level checks report these; the arithmetic itself treats a count below 1 as 1.
    const GridSpace grid({0, 0, 0}, {0, 0, -2}, {1, 1, 1});
    ExpectVec(grid.GetPos(5), {0.5f, 0, -0.5f});
    ExpectVec(grid.GetPos(-3), {0.5f, 0, -0.5f});
}

}  // namespace
