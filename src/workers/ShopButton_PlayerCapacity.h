#pragma once
// Raises how much the player carries: level n sets each of the player's slots to its
// layout's CapacityLevels[n].
#include "workers/ShopButton.h"

class ShopButton_PlayerCapacity : public ShopButton {
    COFFEE_COMPONENT(ShopButton_PlayerCapacity, ShopButton)

    std::string SaveKey() const override { return "PlayerCapacity"; }
    void Action() override;
};
