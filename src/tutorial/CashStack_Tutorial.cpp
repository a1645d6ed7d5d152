/*
 * Holds the customer's pile back until its step comes up. TutorialPrepare shuts the collecting
 * volume, and OnTutorialTargeted arms CheckCash and tests the amount. If there is too little, each
 * AddCash tests it again. Begin opens the volume and raises the start, and emptying the pile
 * raises the completion.
 */
#include "tutorial/CashStack_Tutorial.h"

#include "platform/data/Reflection.h"
#include "platform/physics/Collider.h"
#include "spending/SpendChecks.h"
#include "tutorial/MarkerArea.h"

REGISTER_COMPONENT(CashStack_Tutorial)
void CashStack_Tutorial::Reflect(TypeBuilder<CashStack_Tutorial>& t) {
    t.Field("CollectCol", &CashStack_Tutorial::CollectCol);
    t.Validate([](CashStack_Tutorial& s, ReadContext& ctx) {
        const std::string who = spend_checks::Who(s);
        const Collider* col = s.CollectCol.Get();
        if (!col)
            ctx.Problem(who + "needs CollectCol, the trigger volume through which the player collects it");
        else if (!col->isTrigger || col->gameObject() != s.gameObject())
            ctx.Problem(who + "its CollectCol " + spend_checks::Named(col) +
                        " must be a trigger Collider on the pile's own object: the pile hears only its own volumes");
    });
}

Vec2 CashStack_Tutorial::PointerAreaSize() const { return tutorial_marker::AroundFootprint(Size, CellsCount); }

void CashStack_Tutorial::TutorialPrepare() {
    if (Collider* col = CollectCol.Get()) col->SetEnabled(false);
}

void CashStack_Tutorial::OnTutorialTargeted() {
    // Set before Begin can run, because the manager reads BasePoint inside the start event.
    Center = CenterPoint();
    Center.y = 0;
    CheckCash = true;
    if (CashAmount >= StartCash) Begin();
}

void CashStack_Tutorial::AddCash(Cash* note) {
    CashStack::AddCash(note);
    if (CheckCash && CashAmount >= StartCash) Begin();
}

void CashStack_Tutorial::Begin() {
    // Cleared first, so notes paid later cannot begin the step again. With 15 on the pile, a note
    // of 5 begins it; the next note finds CheckCash off.
    CheckCash = false;
    if (Collider* col = CollectCol.Get()) col->SetEnabled(true);
    OnTutorialStart.Raise();
}

void CashStack_Tutorial::FullDeplete() {
    if (!OnTutorialComplete.Empty()) OnTutorialComplete.Raise();
}
