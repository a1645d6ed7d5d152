/*
 * Turns the landing of an item into the end of a tutorial step: targeting sets HasTutorial and
 * raises the start, and the next onItemReach clears it and raises the completion.
 */
#include "tutorial/Container_Factory.h"

#include "platform/data/Reflection.h"
#include "spending/SpendChecks.h"

REGISTER_COMPONENT(Container_Factory)
void Container_Factory::Reflect(TypeBuilder<Container_Factory>& t) {
    t.Field("StandPoint", &Container_Factory::StandPoint).Field("TutorialSize", &Container_Factory::TutorialSize);
    t.Validate([](Container_Factory& c, ReadContext& ctx) {
        const std::string who = spend_checks::Who(c);
        if (!c.StandPoint) ctx.Problem(who + "needs StandPoint, where the tutorial points the player to unload");
        if (c.TutorialSize.x < 0 || c.TutorialSize.y < 0) ctx.Problem(who + "TutorialSize must not be negative");
    });
}

Vec3 Container_Factory::BasePoint() const {
    return StandPoint ? StandPoint->Position() : transform()->Position();
}

void Container_Factory::OnTutorialTargeted() {
    HasTutorial = true;
    OnTutorialStart.Raise();
}

void Container_Factory::onItemReach(Item* item) {
    Container_Grid::onItemReach(item);
    if (!HasTutorial) return;
    // Cleared before the event, because the manager targets the next step inside that call. If
    // that were this container again, clearing afterwards would wipe the new wait.
    HasTutorial = false;
    OnTutorialComplete.Raise();
}
