#pragma once
// Leads a new player through the first actions of the level, one step at a time. The steps
// are ordinary objects of the level that also act as tutorial steps (ITutorialTarget): a
// cash area to buy, a pile to collect, a tree to shake. The current step is asked to begin;
// once it has, a line runs from it to the player and a marker lies on the ground at it, and
// when the player has done what it asks, the number of finished steps is stored and the
// next one is asked. After the last one the tutorial is marked done for the level.
//
//   {"type": "TutorialManager", "ShowTutorial": true,
//    "TutorialTargets": [{"ref": "start_cash"}, {"ref": "machine_area"}, null, {"ref": "starter_beans"}],
//    "ArrowLine": {"ref": "tutorial_line"}, "AreaObject": {"ref": "tutorial_marker"}}
//
// Empty entries (null) are skipped. ArrowLine draws in world space; AreaObject is a sliced
// sprite on a node turned to lie on the ground, sized to each step's marker.
//
// While the tutorial runs IsInTutorial is true: the customer spawner sends the scripted
// first customer then, and the shop-opening cash area shows it with the camera.
#include <string>
#include <vector>

#include "platform/core/Behaviour.h"
#include "tutorial/ITutorialTarget.h"

class LineRenderer;
class SpriteRenderer;

class TutorialManager : public Behaviour {
    COFFEE_COMPONENT(TutorialManager, Behaviour)

    bool ShowTutorial = false;                  ///< the tutorial runs in this level
    std::vector<Ref<Behaviour>> TutorialTargets;  ///< the steps in order; empty entries are skipped
    Ref<LineRenderer> ArrowLine;                ///< from the step (point 0) to the player (point 1)
    Ref<SpriteRenderer> AreaObject;             ///< the ground marker; its node is moved to the step

    static inline const std::string TUTORIALKEY = "TutorialKey";     ///< 1: the tutorial is done
    static inline const std::string TUTORIALSTEPINDEX = "StepKey";  ///< the number of finished steps

    std::vector<Ref<ITutorialTarget>> TutorialSteps;  ///< the non-empty entries of TutorialTargets
    Ref<ITutorialTarget> CurrentStep;  ///< the running step (begun, not yet done); empty otherwise
    int CurrentStepIndex = 0;          ///< the step targeted or running = the number of finished steps
    Ref<Transform> Player;             ///< the player's node, taken when the manager starts

    /// The tutorial of the current scene runs.
    static inline bool IsInTutorial = false;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void Target();
    // The targeted step began: the pointers come up at it.
    void StepStarted();
    // The running step is done: the next one is targeted, or the tutorial ends.
    void StepCompleted();
    void Advance();
    void Finish();
    // Off for good in this scene: nothing shown, nothing targeted, no frames.
    void TurnOff();
    void ShowPointers(const ITutorialTarget& step);
    void HidePointers();
    void FollowStep(const ITutorialTarget& step);

    bool targetPending_ = false;  // the first step waits for the first frame
    Vec3 markerAt_;               // where the marker was last put
    /// The manager that set IsInTutorial, so a scene going away clears only its own flag.
    static inline Ref<TutorialManager> owner_;
};

// Notes.
//
// The first step is targeted on the first frame rather than when the manager starts:
// by then every object of the scene has started, so the wallet is restored and bought
// areas have unlocked their targets before a step looks at them.
//
// Targeting subscribes to the step's start before asking it, so a step that can begin at
// once does so inside the call. Everything from a step's completion to the next step being
// asked (and perhaps begun) runs inside the completing step's own raise: a step that is done
// at once (bought in an earlier run, or paid before its turn) hands over to the next before
// its call returns, so a run of such steps is passed in one frame.
//
// Progress: "StepKey" is written after every finished step, so a restart resumes at the
// first unfinished step and prepares only the steps from there on; finished steps keep
// whatever state their own saved keys give them. A "StepKey" at or beyond the number of
// steps (the level lost steps since it was saved) counts as a finished tutorial. A step
// whose object is gone by its turn is passed over with an error line.
