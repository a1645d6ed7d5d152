#pragma once
// Hires one worker of Type. Several buttons of one type (told apart by WorkerIndex) hire
// one worker each; a bought button hires its worker again at every scene set-up.
//
//   {"type": "ShopButton_WorkerSpawn", "Type": "Cashier", "WorkerIndex": 0, "MaxLevel": 1,
//    "Costs": [200], "BuyBtn": {"ref": "buy"}, "Cash_txt": {"ref": "price"}, "Tick": {"ref": "tick"}}
#include "workers/ShopButton.h"
#include "workers/WorkerType.h"

class ShopButton_WorkerSpawn : public ShopButton {
    COFFEE_COMPONENT(ShopButton_WorkerSpawn, ShopButton)

    WorkerType Type = WorkerType::Cashier;
    int WorkerIndex = 0;  ///< tells apart the hire buttons of one type

    // "Bought_" + type name + index, e.g. "Bought_Cashier0".
    std::string SaveKey() const override;
    void Action() override;
};
