#pragma once
// Raises how much every worker carries: level n gives each worker its slot layout's
// CapacityLevels[n].
#include "workers/ShopButton.h"

class ShopButton_WorkerCapacity : public ShopButton {
    COFFEE_COMPONENT(ShopButton_WorkerCapacity, ShopButton)

    std::string SaveKey() const override { return "WorkerCapacityLevel"; }
    void Action() override;
};
