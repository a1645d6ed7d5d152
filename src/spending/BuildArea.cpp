/*
 * Carries a one-time purchase through its two endings. Start restores the saved state and tells
 * the target either way, while Finish handles a price paid in play; both hide the area and then
 * show the linked ones.
 */
#include "spending/BuildArea.h"

#include "platform/core/Log.h"
#include "platform/data/Reflection.h"
#include "spending/SpendChecks.h"

REGISTER_COMPONENT(BuildArea)
void BuildArea::Reflect(TypeBuilder<BuildArea>& t) {
    t.Field("RequiredItems", &BuildArea::RequiredItems).Field("LinkedAreas", &BuildArea::LinkedAreas);
    t.Validate([](BuildArea& a, ReadContext& ctx) {
        const std::string who = spend_checks::Who(a);
        spend_checks::CheckPrice(a.RequiredItems, who, "RequiredItems", ctx);
        if (LinkedAs<ISpendable>(a.UnlockTarget.Get()))
            spend_checks::CheckSoldTarget(a.UnlockTarget.Get(), true, who, "UnlockTarget", ctx);
        for (size_t i = 0; i < a.LinkedAreas.size(); ++i)
            if (!a.LinkedAreas[i]) ctx.Problem(who + "LinkedAreas[" + std::to_string(i) + "] links nothing");
    });
}

void BuildArea::Start() {
    BuildRequired(RequiredItems);
    Initiate();
    const bool built = HasBuilt();
    if (built) gameObject()->SetActive(false);
    // Called with false as well, so the target also learns that it is still locked.
    if (ISpendable* target = Target.Get()) target->Unlock(built);
    else Log::Error(Who() + ": UnlockTarget is not something that can be bought; nothing is unlocked");
    if (built) ShowLinkedAreas();
}

void BuildArea::Finish() {
    SpendArea::Finish();
    // JustUnlocked instead of Unlock(true) lets the target tell a purchase in play from a restored
    // one.
    if (ISpendable* target = Target.Get()) target->JustUnlocked();
    gameObject()->SetActive(false);
    ShowLinkedAreas();
}

void BuildArea::ShowLinkedAreas() {
    // Links may be empty or their objects destroyed, so each one is tested.
    for (const auto& area : LinkedAreas)
        if (area) area->SetActive(true);
}
