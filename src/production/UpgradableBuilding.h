#pragma once
// A building that is bought through an area and then gains levels through its own upgrade
// area: each level up to LevelCap has a price (UpgradeCosts), and the area sells the next
// one. Subclasses say what a level means (SetLevel).
//
// Restoring replays the saved steps: arming the area for level 0 answers at once with
// Upgrade(step 0 bought?), and each Upgrade(true) arms the next step the same way.
#include <string>
#include <vector>

#include "items/UpgradeCost.h"
#include "platform/core/Behaviour.h"
#include "platform/core/Event.h"
#include "spending/ISpendable.h"

class UpgradeArea;

class UpgradableBuilding : public Behaviour, public ISpendable {
    COFFEE_COMPONENT(UpgradableBuilding, Behaviour)

    int CurrentLevel = 0;                   ///< from 0 up to LevelCap
    Ref<UpgradeArea> Area;                  ///< sells the next level; needed when LevelCap > 0
    std::vector<UpgradeCost> UpgradeCosts;  ///< entry i: the price of going from level i to i + 1; LevelCap entries
    int LevelCap = 0;                       ///< the highest level; 0 or less: no upgrades
    Event<> OnActive;                       ///< the building was bought in play

    // The step is bought: next level, and the area is armed for the one after (or hidden at
    // the cap). Nothing happens at the cap already.
    void Upgrade(bool Active) override;
    void Unlock(bool Active) override;
    void JustUnlocked() override;
    virtual void SetLevel(int Level) = 0;

    // The building is active in the scene.
    bool IsWorking() const;
    // Shows the upgrade area armed for the current level, or hides it when there is none.
    void CheckPanel();
    void SetLevelCap(int Level);
    void InitLevelingSystem();

protected:
    std::string Who() const;

private:
    void ArmArea();
    void HideArea();
};
