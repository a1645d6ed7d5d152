#pragma once
// The item price of one upgrade level of a building.
#include <vector>

#include "items/RequiredItem.h"

struct UpgradeCost {
    std::vector<RequiredItem> Items;

    static void Reflect(RecordBuilder<UpgradeCost>& r) { r.Field("Items", &UpgradeCost::Items); }
};
