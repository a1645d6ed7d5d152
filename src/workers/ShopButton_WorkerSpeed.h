#pragma once
// Raises how fast every worker walks: level n gives each worker its SpeedLevels[n].
#include "workers/ShopButton.h"

class ShopButton_WorkerSpeed : public ShopButton {
    COFFEE_COMPONENT(ShopButton_WorkerSpeed, ShopButton)

    std::string SaveKey() const override { return "WorkerSpeedLevel"; }
    void Action() override;
};
