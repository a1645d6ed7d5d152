/*
 * Reports the first item taken during the step as its completion. The spawner keeps no flag for
 * this: the manager adds itself to OnTutorialComplete at the start and removes itself on
 * completion, so other picks find the list empty.
 */
#include "tutorial/ItemSpawner_Factory.h"

#include "platform/data/Reflection.h"
#include "spending/SpendChecks.h"

REGISTER_COMPONENT(ItemSpawner_Factory)
void ItemSpawner_Factory::Reflect(TypeBuilder<ItemSpawner_Factory>& t) {
    t.Field("StandPoint", &ItemSpawner_Factory::StandPoint).Field("StandSize", &ItemSpawner_Factory::StandSize);
    t.Validate([](ItemSpawner_Factory& s, ReadContext& ctx) {
        const std::string who = spend_checks::Who(s);
        if (!s.StandPoint) ctx.Problem(who + "needs StandPoint, where the tutorial points the player to pick up");
        if (s.StandSize.x < 0 || s.StandSize.y < 0) ctx.Problem(who + "StandSize must not be negative");
    });
}

Vec3 ItemSpawner_Factory::BasePoint() const {
    return StandPoint ? StandPoint->Position() : transform()->Position();
}

void ItemSpawner_Factory::ItemPicked(Item* item) {
    // The base handles the pick first, since raising the completion may target the next step
    // before it returns.
    ItemSpawner_grid::ItemPicked(item);
    // Only the manager listens, and only while the step runs.
    if (!OnTutorialComplete.Empty()) OnTutorialComplete.Raise();
}
