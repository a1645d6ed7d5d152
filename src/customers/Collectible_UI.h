#pragma once
// A screen-space icon that flies across the HUD on a bent path and hands its amount to a
// callback when it lands: the banknote that travels from where cash was picked up to the
// wallet counter. It comes from its template's pool and goes back on arrival.
//
//   {"type": "Collectible_UI", "MoveTime": 0.6, "CurveRange": [-250, 250],
//    "MoveCurve": [[0, 0], [1, 1]]}
//
// Positions are the icon's local position under its parent, in canvas units with the
// parent's pivot as origin (a canvas root pivots about the centre of the screen); on a
// widget that is where its RectTransform puts its pivot.
//
// Money never vanishes with its icon: an icon switched off or destroyed before it lands
// (its HUD hidden, its scene unloaded) hands its amount to the callback at once.
#include "frame/PooledBehaviour.h"
#include "platform/core/Curve.h"
#include "platform/core/Event.h"

class Collectible_UI : public PooledBehaviour {
    COFFEE_COMPONENT(Collectible_UI, PooledBehaviour)

    float MoveTime = 0;      ///< seconds of a flight before any delay; template value, >= 0
    Vec2 CurveRange;         ///< (min, max) canvas units the middle of a two-point path bends sideways
    float _MoveTime = 0;     ///< seconds of the current flight: MoveTime + the delay given to Create
    Curve MoveCurve;         ///< easing: elapsed share 0..1 -> path parameter (may overshoot)
    Vec3 EndPos;             ///< end control point, parent's local space
    Vec3 MidPos;             ///< middle control point, parent's local space
    Vec3 StartPos;           ///< start control point, parent's local space
    Delegate<int> CallBack;  ///< one-shot: gets Amount on arrival
    float time = 0;          ///< seconds into the current flight
    int32_t Amount = 0;      ///< handed to CallBack

    // Called on a template: a copy from its pool, enabled, under `parent` (local values
    // kept) at `start` with unit scale, flying to `end` over MoveTime + `delay` seconds.
    // The middle point bends to the left of the travel direction by a distance drawn from
    // CurveRange (to the right for a negative draw).
    Collectible_UI* Create(Transform* parent, Vec3 start, Vec3 end, int amount, Delegate<int> callback,
                           float delay);
    // The same through a given middle point.
    Collectible_UI* Create(Transform* parent, Vec3 start, Vec3 mid, Vec3 end, int amount,
                           Delegate<int> callback, float delay);

    // Quadratic Bezier of the three points; t is not clamped, so an easing that overshoots
    // carries the icon past the end and back.
    static Vec3 TriLerp(Vec3 start, Vec3 mid, Vec3 end, float t);

    // The local position of `node` as this icon's flights use it: for a widget its pivot
    // relative to its parent's pivot, for any other node its Transform's local position.
    static Vec3 LocalPositionOf(const Transform* node);
    // Puts `node` there (a widget through its anchored position, its Transform as well).
    static void SetLocalPositionOf(Transform* node, Vec3 local);

    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    // Runs the one-shot callback if it has not run yet.
    void HandOver();
    Collectible_UI* Launch(Transform* parent, Vec3 start, Vec3 end, int amount, Delegate<int> callback,
                           float delay);
};
