#pragma once
// A banknote in the world. Payers throw it on an arc to a pile or an area; when the player
// collects it, it vanishes and a screen icon carries its value on to the wallet
// (UIManager::CollectCash). It comes from its template's pool and goes back when disabled.
//
//   {"type": "Cash", "CurveAmount": 1.5, "TrasnferDuration": 0.35,
//    "Collect_ps": {"template": "CashCollect_fx"}}
#include "frame/PooledBehaviour.h"
#include "platform/core/Event.h"
#include "platform/core/Routine.h"

class ParticlePool;

class Cash : public PooledBehaviour {
    COFFEE_COMPONENT(Cash, PooledBehaviour)

    int32_t Value = 0;             ///< money this note carries; set by Create (on a template: a start pile's note size)
    float CurveAmount = 0;         ///< metres the arc's middle rises above the straight line; template value
    float TrasnferDuration = 0;    ///< seconds of a flight; template value (<= 0 arrives at once, unmoved)
    Ref<ParticlePool> Collect_ps;  ///< effect played where the note is collected; template value, optional
    Wait::EndOfFrame FrameWait;    ///< what every flight step ends with; made when the note is initiated
    RoutineHandle CurrentMove;     ///< the flight started last (kept after it ends)

    void ObjectInitiated() override;

    // Called on a template: a note from its pool, enabled, at the top of the scene at
    // `start` with the template's world rotation, carrying `value`. Unless `start` is
    // `target` it flies there and calls `onArrive` with itself one frame after landing; a
    // note made at its own target stays put and never calls back.
    Cash* Create(Vec3 start, Vec3 target, int value, Delegate<Cash*> onArrive);
    // Flies from where the note is to `target` (world space).
    void Goto(Vec3 target, Delegate<Cash*> onArrive);
    // The player took it: the flight stops, the note goes back to its pool and its value
    // heads for the wallet from where it was.
    void Collect();

    // Quadratic Bezier of the three points with t clamped to 0..1.
    static Vec3 TriLerp(Vec3 p1, Vec3 p2, Vec3 p3, float t);

private:
    Routine _GoTo_Curved(Vec3 target, Delegate<Cash*> onArrive);
};
