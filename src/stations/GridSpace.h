#pragma once
// Slot arithmetic shared by grid containers, grid spawners and cash piles: cell Index of a
// box of CellCount cells, filled along +x first, then row by row towards -z, then layer by
// layer upwards. Positions are cell centres on x and z and the floor of the cell on y, so an
// item stands on its layer. An index past the last cell wraps back to the bottom layer.
#include "platform/core/Math.h"

class GridSpace {
public:
    Vec3 ButtomLeftCorner;  ///< grid origin, in the owner's units (local or world, as the owner uses it)
    Vec3 Size;              ///< spacing of cells along x, y and z; any sign, 0 stacks cells in place
    Vec3Int CellCount;      ///< cells along x, y and z; each >= 1 (smaller counts act as 1)
    Vec3 CornerOffset;      ///< (Size.x * 0.5, 0, Size.z * -0.5): from the corner to the centre of cell 0

    GridSpace() = default;
    GridSpace(Vec3 corner, Vec3Int cellCounts, Vec3 size);

    Vec3 GetPos(int Index) const;
    static Vec3 calculatePoint(Vec3 corner, Vec3Int cellCounts, Vec3 size, int Index);
};
