/*
 * Runs the tutorial steps one after another and remembers how far the player got. Awake reads the
 * stored index, prepares the unfinished steps and leaves the first targeting to Update. A step's
 * start event brings up the line and the marker, its completion event stores the next index and
 * targets the next step, and the last one stores TUTORIALKEY and switches the manager off. Steps
 * may raise both events inside OnTutorialTargeted, so several can pass within one call; the order
 * of statements in the handlers allows for that.
 */
#include "tutorial/TutorialManager.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/data/Reflection.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/SpriteRenderer.h"
#include "player/PlayerController.h"
#include "spending/SpendChecks.h"

REGISTER_COMPONENT(TutorialManager)
void TutorialManager::Reflect(TypeBuilder<TutorialManager>& t) {
    t.Field("ShowTutorial", &TutorialManager::ShowTutorial)
        .Field("TutorialTargets", &TutorialManager::TutorialTargets)
        .Field("ArrowLine", &TutorialManager::ArrowLine)
        .Field("AreaObject", &TutorialManager::AreaObject);
    t.Validate([](TutorialManager& m, ReadContext& ctx) {
        const std::string who = spend_checks::Who(m);
        for (size_t i = 0; i < m.TutorialTargets.size(); ++i) {
            Behaviour* linked = m.TutorialTargets[i].Get();
            if (linked && !LinkedAs<ITutorialTarget>(linked))
                ctx.Problem(who + "TutorialTargets[" + std::to_string(i) + "] links " + spend_checks::Named(linked) +
                            ", which is not a tutorial step (a CashArea_Tutorial, a StartCashStack, ...)");
        }
        // The pointers are needed only when the tutorial is shown, so a level with it off may
        // leave them out.
        if (!m.ShowTutorial) return;
        if (!m.ArrowLine)
            ctx.Problem(who + "needs ArrowLine, the LineRenderer from the step to the player");
        else if (!m.ArrowLine->useWorldSpace)
            ctx.Problem(who + "its ArrowLine '" + m.ArrowLine->Name() +
                        "' needs \"useWorldSpace\": true: its ends are the step and the player, in the world");
        if (!m.AreaObject)
            ctx.Problem(who + "needs AreaObject, the SpriteRenderer of the ground marker");
        else if (!m.AreaObject->sliced)
            ctx.Problem(who + "its AreaObject '" + m.AreaObject->Name() +
                        "' needs \"sliced\": true: it is drawn at every step's size, and its border must keep its own");
    });
}

// ---- set-up ------------------------------------------------------------------------------

void TutorialManager::Awake() {
    HidePointers();
    // Two ends, the step and the player; points left over in level data would draw on.
    if (LineRenderer* line = ArrowLine.Get(); line && line->PositionCount() != 2) line->SetPositionCount(2);
    if (!ShowTutorial || Prefs::GetBool(TUTORIALKEY, false)) {
        TurnOff();
        return;
    }
    IsInTutorial = true;
    owner_ = this;
    // A damaged store may hold anything; below 0 means nothing was finished.
    CurrentStepIndex = std::max(0, Prefs::GetInt(TUTORIALSTEPINDEX, 0));
    TutorialSteps.clear();
    for (size_t i = 0; i < TutorialTargets.size(); ++i) {
        Behaviour* linked = TutorialTargets[i].Get();
        if (!linked) continue;
        ITutorialTarget* step = LinkedAs<ITutorialTarget>(linked);
        if (!step) {
            Log::Error("'" + gameObject()->Path() + "' (TutorialManager): TutorialTargets[" + std::to_string(i) +
                       "] '" + linked->gameObject()->Path() + "' is not a tutorial step; it is left out");
            continue;
        }
        // Finished steps keep the state their own saved keys give them.
        if (int(TutorialSteps.size()) >= CurrentStepIndex) step->TutorialPrepare();
        // Left-out links take no place in the index: with three links and the second empty, index
        // 1 means the third. Changing the list therefore changes what a stored index points at.
        TutorialSteps.push_back(step);
    }
    // Also taken when the list is empty. TUTORIALKEY is not stored on this path.
    if (CurrentStepIndex >= int(TutorialSteps.size())) {
        TurnOff();
        return;
    }
    // Targeting waits for the first Update because steps look at state that is set up in Start,
    // such as the notes StartCashStack lays out.
    targetPending_ = true;
}

void TutorialManager::Start() {
    PlayerController* player = PlayerController::Instance.Get();
    Player = player ? player->transform() : nullptr;
    if (!Player)
        Log::Error("'" + gameObject()->Path() + "' (TutorialManager): no player in the scene; the line ends at the step");
}

void TutorialManager::Update() {
    if (targetPending_) {
        // Cleared before the call, so the first step is targeted from here only once.
        targetPending_ = false;
        Target();
    }
    if (ITutorialTarget* step = CurrentStep.Get()) FollowStep(*step);
}

void TutorialManager::OnDestroy() {
    // Only the manager that holds the flag may clear it; another one being destroyed must not end
    // a running tutorial.
    if (owner_.Get() == this) {
        IsInTutorial = false;
        owner_ = nullptr;
    }
}

void TutorialManager::TurnOff() {
    HidePointers();
    IsInTutorial = false;
    owner_ = nullptr;
    targetPending_ = false;
    SetEnabled(false);
}

// ---- the sequence ------------------------------------------------------------------------

void TutorialManager::Target() {
    // The index must be within the list: Awake sets targetPending_ only then, and Advance checks
    // before calling.
    ITutorialTarget* step = TutorialSteps[size_t(CurrentStepIndex)].Get();
    if (!step) {
        Log::Error("'" + gameObject()->Path() + "' (TutorialManager): step " + std::to_string(CurrentStepIndex) +
                   " is gone; it counts as done");
        // Several missing steps in a row are passed by Target and Advance calling each other until
        // a live step or the end is reached.
        Advance();
        return;
    }
    step->OnTutorialStart.Add(this, &TutorialManager::StepStarted);
    step->OnTutorialTargeted();
}

void TutorialManager::StepStarted() {
    if (CurrentStepIndex >= int(TutorialSteps.size())) return;
    ITutorialTarget* step = TutorialSteps[size_t(CurrentStepIndex)].Get();
    if (!step) return;
    // Dropped at the first raise, so a step that raises its start again does not subscribe
    // StepCompleted twice.
    step->OnTutorialStart.Remove(this, &TutorialManager::StepStarted);
    CurrentStep = step;
    // A completion raised before the start is not heard, so a step that is already done must raise
    // both, start first.
    step->OnTutorialComplete.Add(this, &TutorialManager::StepCompleted);
    ShowPointers(*step);
}

void TutorialManager::StepCompleted() {
    if (ITutorialTarget* step = CurrentStep.Get())
        step->OnTutorialComplete.Remove(this, &TutorialManager::StepCompleted);
    // Cleared before Advance, which may already set the next step as current; clearing it
    // afterwards would lose that step and its pointers would stop following.
    CurrentStep = nullptr;
    Advance();
}

void TutorialManager::Advance() {
    ++CurrentStepIndex;
    // Hidden before the next step is targeted, since that step may begin at once and show them
    // again.
    HidePointers();
    Prefs::SetInt(TUTORIALSTEPINDEX, CurrentStepIndex);
    if (CurrentStepIndex < int(TutorialSteps.size()))
        Target();
    else
        Finish();
}

void TutorialManager::Finish() {
    // With this flag stored, Awake turns the manager off before it looks at any step.
    Prefs::SetBool(TUTORIALKEY, true);
    TurnOff();
}

// ---- the pointers ------------------------------------------------------------------------

void TutorialManager::ShowPointers(const ITutorialTarget& step) {
    if (LineRenderer* line = ArrowLine.Get()) line->SetEnabled(true);
    if (SpriteRenderer* marker = AreaObject.Get()) {
        marker->gameObject()->SetActive(true);
        // The size is read once per step, at its start; only the position is followed afterwards.
        marker->size = step.PointerAreaSize();
        // Remembered so that FollowStep moves the marker only when the point differs from this
        // one.
        markerAt_ = step.BasePoint();
        marker->transform()->SetPosition(markerAt_);
    }
    FollowStep(step);
}

void TutorialManager::HidePointers() {
    if (LineRenderer* line = ArrowLine.Get()) line->SetEnabled(false);
    if (SpriteRenderer* marker = AreaObject.Get()) marker->gameObject()->SetActive(false);
}

void TutorialManager::FollowStep(const ITutorialTarget& step) {
    const Vec3 at = step.BasePoint();
    if (LineRenderer* line = ArrowLine.Get()) {
        // Tried again on each call until a player turns up; until then both ends of the line lie
        // on the step.
        if (!Player)
            if (PlayerController* player = PlayerController::Instance.Get()) Player = player->transform();
        line->SetPosition(0, at);
        line->SetPosition(1, Player ? Player->Position() : at);
    }
    // A step that moves (the first customer walking in) takes its marker along; one that
    // stands still leaves the marker's node untouched.
    if (SpriteRenderer* marker = AreaObject.Get(); marker && !(at == markerAt_)) {
        markerAt_ = at;
        marker->transform()->SetPosition(at);
    }
}
