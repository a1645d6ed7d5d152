#pragma once
// Beans in rings around the back: ColumnCount items per ring of radius 0.4, each ring
// 0.95 above the previous one, and one disk shown under every started ring.
#include <vector>

#include "items/CarryData.h"

class CarryData_Column : public CarryData {
    COFFEE_COMPONENT(CarryData_Column, CarryData)

    int32_t ColumnCount = 0;               ///< items per ring; >= 1
    std::vector<Ref<GameObject>> TotalDisks;  ///< one disk per ring, bottom first

    Vec3 GetPos(int index) const override;
    // Starts with every disk hidden: an empty back shows no rings.
    void Init() override;
    void UpdateGraphics(int CurrentCount) override;
};
