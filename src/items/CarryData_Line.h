#pragma once
// Cups in the hands: columns of ColumnMax cups 0.5 apart upwards, each further column 0.5
// further back. Positions are counter-rotated by the node's own local rotation, so the
// stack stays upright and points backwards in the frame of the node's parent however the
// node is turned.
#include "items/CarryData.h"

class CarryData_Line : public CarryData {
    COFFEE_COMPONENT(CarryData_Line, CarryData)

    int32_t ColumnMax = 0;  ///< items per vertical column; >= 1

    Vec3 GetPos(int index) const override;
};
