/*
 * Keeps a building's level and its upgrade area in step. CheckPanel offers the step for
 * CurrentLevel, the area answers through Upgrade, and Upgrade applies the new level and offers the
 * next one until LevelCap hides the area. During a restore those answers come from inside
 * Initialize, so the calls nest and state must be up to date before the area is armed.
 */
#include "production/UpgradableBuilding.h"

#include "platform/core/Log.h"
#include "platform/data/Reflection.h"
#include "spending/SpendChecks.h"
#include "spending/UpgradeArea.h"

REGISTER_COMPONENT(UpgradableBuilding)
void UpgradableBuilding::Reflect(TypeBuilder<UpgradableBuilding>& t) {
    t.Field("Area", &UpgradableBuilding::Area)
        .Field("UpgradeCosts", &UpgradableBuilding::UpgradeCosts)
        .Field("LevelCap", &UpgradableBuilding::LevelCap);
    t.Method("CheckPanel", &UpgradableBuilding::CheckPanel)
        .Method("SetLevelCap", &UpgradableBuilding::SetLevelCap)
        .Method("InitLevelingSystem", &UpgradableBuilding::InitLevelingSystem);
    t.Validate([](UpgradableBuilding& b, ReadContext& ctx) {
        const std::string who = spend_checks::Who(b);
        // A building without upgrades needs neither an area nor prices.
        if (b.LevelCap <= 0) return;
        const std::string cap = " (LevelCap " + std::to_string(b.LevelCap) + ")";
        if (!b.Area) ctx.Problem(who + "needs Area, the upgrade area that sells its levels" + cap);
        if (int(b.UpgradeCosts.size()) != b.LevelCap)
            ctx.Problem(who + "UpgradeCosts needs " + std::to_string(b.LevelCap) + " entries" + cap + ", has " +
                        std::to_string(b.UpgradeCosts.size()));
        for (size_t i = 0; i < b.UpgradeCosts.size(); ++i)
            spend_checks::CheckPrice(b.UpgradeCosts[i].Items, who, "UpgradeCosts[" + std::to_string(i) + "].Items",
                                     ctx);
    });
}

std::string UpgradableBuilding::Who() const { return "'" + gameObject()->Path() + "' (" + GetTypeInfo().name + ")"; }

bool UpgradableBuilding::IsWorking() const { return gameObject()->ActiveInHierarchy(); }

void UpgradableBuilding::HideArea() {
    if (Area) Area->gameObject()->SetActive(false);
}

void UpgradableBuilding::ArmArea() {
    UpgradeArea* area = Area.Get();
    if (!area) {
        Log::Error(Who() + ": no upgrade Area to sell level " + std::to_string(CurrentLevel + 1));
        return;
    }
    // LevelCap can be raised at run time past the price list: with 2 entries and a cap of 3, level
    // 2 has no price, so this stops the read beyond the end.
    if (CurrentLevel < 0 || CurrentLevel >= int(UpgradeCosts.size())) {
        Log::Error(Who() + ": no UpgradeCosts entry for level " + std::to_string(CurrentLevel) +
                   "; its upgrade area stays hidden");
        HideArea();
        return;
    }
    area->gameObject()->SetActive(true);
    // Stays last because it may call Upgrade before returning, and CurrentLevel may then have
    // moved on.
    area->Initialize(UpgradeCosts[size_t(CurrentLevel)].Items, CurrentLevel);
}

void UpgradableBuilding::CheckPanel() {
    if (LevelCap <= 0 || CurrentLevel >= LevelCap) HideArea();
    else ArmArea();
}

void UpgradableBuilding::Upgrade(bool Active) {
    // At the cap there is no next level to read from the level arrays.
    if (!Active || CurrentLevel >= LevelCap) return;
    // Raised before the area is armed, so a nested answer continues from the new level. With a cap
    // of 2 and both steps bought, arming level 0 leads to level 1, arming level 1 leads to level
    // 2, and the area is hidden.
    ++CurrentLevel;
    SetLevel(CurrentLevel);
    if (CurrentLevel >= LevelCap) HideArea();
    else ArmArea();
}

void UpgradableBuilding::Unlock(bool /*Active*/) {}

void UpgradableBuilding::JustUnlocked() { OnActive.Raise(); }

void UpgradableBuilding::SetLevelCap(int Level) {
    LevelCap = Level;
    // An area already on show is left alone, so its running offer is not initialised again. An
    // inactive building only stores the cap.
    if (IsWorking() && !(Area && Area->gameObject()->ActiveSelf())) CheckPanel();
}

void UpgradableBuilding::InitLevelingSystem() {
    // Level 0 is applied first: CheckPanel may replay bought levels at once, and applying 0
    // afterwards would undo their effect.
    SetLevel(0);
    CheckPanel();
}
