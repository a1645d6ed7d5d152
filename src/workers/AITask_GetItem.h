#pragma once
// Fetch until full: walks to a point scattered around where the worker's item type can be
// had (a red-bean tree, a factory's LoadPoint) and stands there, its pick-up sphere grown,
// until a pick fills the worker's slot. A worker that already holds its item skips it. One
// that gets no item for kStandStillSeconds heads for a fresh point.
//
//   {"type": "AITask_GetItem", "LookAtSource": true, "CollectCol": {"ref": "pickup"},
//    "RadiousMultiplier": 1.5}
#include <optional>

#include "platform/core/Math.h"
#include "workers/AITask.h"

class Animator;
class NavAgent;
class SphereCollider;

class AITask_GetItem : public AITask {
    COFFEE_COMPONENT(AITask_GetItem, AITask)

    bool LookAtSource = false;         ///< standing at the point, face the point
    Ref<SphereCollider> CollectCol;    ///< the worker's pick-up sphere
    float RadiousMultiplier = 1;       ///< metres of scatter around the load point, and the sphere's growth while standing; > 0
    Ref<Worker> Host;
    Ref<::NavAgent> Agent;
    Ref<Animator> Anim;
    Vec3 Targetpos;                    ///< where this run walks to
    float StartRadius = 0;             ///< the sphere's radius as found at initiation, metres

    void InitiateTask(Worker* Host, Animator* Anim) override;
    void StartTask() override;
    void UpdateTask() override;
    bool FetchesItems() const override { return true; }

    static constexpr float kStoppingDistance = 0.4f;  ///< metres
    static constexpr float kRunningSpeedSqr = 0.1f;   ///< squared speed above which the worker counts as walking
    /// Seconds a fetch may stand with no item arriving before it heads for a fresh point
    /// (for red beans around a tree drawn anew).
    static constexpr float kStandStillSeconds = 5.0f;

protected:
    void FinishTask() override;
    // Heads for a fresh point, or stands and asks again in 0.5 s while there is none.
    void SeekTarget() override;

private:
    // A fetch that stands where no item can reach it would wait there for ever.
    void SeekAgainWhenStuck(bool running);

    bool hasTarget_ = false;  // Targetpos belongs to this run
    double stillSince_ = 0;   // game time the worker last walked or got an item, seconds
    int heldWhenStill_ = 0;   // its items then
};
