#include "stations/GridSpace.h"

#include <algorithm>

namespace {
// A count below 1 is a level-data slip that the owners' checks report at load; here it only
// must not divide by zero.
int AtLeastOne(int n) { return std::max(n, 1); }
}  // namespace

GridSpace::GridSpace(Vec3 corner, Vec3Int cellCounts, Vec3 size)
    : ButtomLeftCorner(corner),
      Size(size),
      CellCount(cellCounts),
      CornerOffset(size.x * 0.5f, 0.0f, size.z * -0.5f) {}

Vec3 GridSpace::GetPos(int Index) const {
    return calculatePoint(ButtomLeftCorner, CellCount, Size, Index);
}

Vec3 GridSpace::calculatePoint(Vec3 corner, Vec3Int cellCounts, Vec3 size, int Index) {
    const int x = AtLeastOne(cellCounts.x);
    const int y = AtLeastOne(cellCounts.y);
    const int z = AtLeastOne(cellCounts.z);
    const int i = std::max(Index, 0);
    const int ix = i % x;
    const int iz = (i / x) % z;
    const int iy = (i / (x * z)) % y;
    return corner + Vec3(size.x * (float(ix) + 0.5f), size.y * float(iy), -size.z * (float(iz) + 0.5f));
}
