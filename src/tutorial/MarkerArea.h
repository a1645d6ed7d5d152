#pragma once
// The ground marker around a grid of cells (a cash pile, a starter pile): the grid's
// footprint and half a metre more on every side, so the marker's border stays clear of the
// items lying on it.
#include "platform/core/Math.h"

namespace tutorial_marker {
inline constexpr float kMargin = 1.0f;  ///< metres added to each of width and depth

/// Width (x) and depth (z) of the marker round `cells` cells of `cellSize` metres.
inline Vec2 AroundFootprint(Vec3 cellSize, Vec3Int cells) {
    return {kMargin + cellSize.x * float(cells.x), kMargin + cellSize.z * float(cells.z)};
}
}  // namespace tutorial_marker
