#pragma once
// One splash in flight: from point_start over a random middle point to point_end (a
// quadratic Bézier curve) in a random time, its scale following scaleCurve over the flight.
// It returns to its SplashManager when it lands, or when an animation event calls
// "Move_Done".
//
//   {"type": "SplashSolo", "durationRange": [0.2, 0.4], "heightRange": [0, 1],
//    "crossAmount": 2, "scaleCurve": [[0, 0.2], [0.3, 1], [1, 0]]}
#include "platform/core/Behaviour.h"
#include "platform/core/Curve.h"
#include "platform/core/Math.h"

class SplashManager;

class SplashSolo : public Behaviour {
    COFFEE_COMPONENT(SplashSolo, Behaviour)

    Ref<SplashManager> splashManager;  ///< who takes it back
    Vec2 durationRange{0.2f, 0.4f};    ///< seconds (min, max) of a flight, > 0 each
    float time_duration = 0;           ///< seconds, this flight's length
    float time_start = 0;              ///< game time the flight began, seconds
    Vec2 heightRange{0, 1};            ///< (min, max) world height of the middle point
    float crossAmount = 2;             ///< largest sideways swing of the middle point, world units, >= 0
    Vec3 point_start;                  ///< world
    Vec3 point_end;                    ///< world
    Vec3 point_mid;                    ///< world, drawn for each flight
    Curve scaleCurve;                  ///< flight progress 0..1 -> uniform scale

    /// Starts a flight and shows the splash.
    void SetData(SplashManager* manager, Vec3 start, Vec3 end);
    /// A random middle point: halfway along, at a height from heightRange, pushed sideways
    /// (across the flight, horizontally) by up to crossAmount either way.
    Vec3 GetMidPoint() const;
    /// Returns the splash to its manager.
    void Move_Done();

    void Update() override;
};
