/*
 * Runs a spend area one step at a time, with the step number as part of the save key. Initialize
 * arms a step and reports its saved state to the target; Finish reports the step as bought.
 */
#include "spending/UpgradeArea.h"

#include "platform/core/Log.h"
#include "platform/data/Reflection.h"

REGISTER_COMPONENT(UpgradeArea)
void UpgradeArea::Reflect(TypeBuilder<UpgradeArea>&) {}

std::string UpgradeArea::SaveKey() const {
    const std::string id = SpendArea::SaveKey();
    // Id "abc" at step 2 gives "abc2". An empty id stays empty, since a bare "2" would be shared
    // by every area without a guid.
    return id.empty() ? id : id + std::to_string(UpgradeLevel);
}

void UpgradeArea::Initialize(const std::vector<RequiredItem>& RequiredItems, int Level) {
    // A building may arm its area before the area was ever active.
    Create();
    // Set before the price and state are built, because SaveKey reads it.
    UpgradeLevel = Level;
    BuildRequired(RequiredItems);
    Initiate();
    ISpendable* target = Target.Get();
    if (!target) {
        Log::Error(Who() + ": UnlockTarget is not something that can be upgraded; step " + std::to_string(Level) +
                   " sells nothing");
        return;
    }
    // With saving off the target is always told false.
    target->Upgrade(saveMode != SaveMode::None && HasBuilt());
}

void UpgradeArea::onItemReach(Item* item) {
    // Asked before the base counts the item: afterwards the last one needed might no longer be
    // required.
    if (item && StillRequired(item->Type)) OnItemCollect.Raise(item->Type);
    SpendArea::onItemReach(item);
}

void UpgradeArea::Finish() {
    SpendArea::Finish();
    if (ISpendable* target = Target.Get()) target->Upgrade(true);
}
