#pragma once
// A spend area that sells one step at a time: its owner arms it for a step (Initialize),
// and it answers at once with Upgrade(that step's saved done flag), so a building restored
// at start replays every step bought before. A customer's buy area is one too: its step is
// the order, its target the customer.
#include <string>
#include <vector>

#include "platform/core/Event.h"
#include "spending/SpendArea.h"

class UpgradeArea : public SpendArea {
    COFFEE_COMPONENT(UpgradeArea, SpendArea)

    int UpgradeLevel = 0;           ///< the step on sale now
    Event<ItemType> OnItemCollect;  ///< each arrival that counts toward the price, before it is counted

    // The guid text followed by the step number: one finished flag and one set of counts
    // per step.
    std::string SaveKey() const override;
    // Arms the area for step `Level` with its price, then tells the target whether that
    // step was bought already.
    void Initialize(const std::vector<RequiredItem>& RequiredItems, int Level);
    void onItemReach(Item* item) override;
    void Finish() override;
};
