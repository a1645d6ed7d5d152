#pragma once
// The one random number source of the game. Everything random (spawn rates, customer
// choices, particle jitter) draws from here, so a run replays exactly from its seed.
#include <cstdint>

#include "platform/core/Math.h"

class Random {
public:
    Random() = delete;

    // Restarts the sequence. The same seed gives the same draws on every platform: the
    // engine is std::mt19937 (its output is fixed by the standard) and the mappings to the
    // ranges below are our own, not the standard library's distributions.
    static void Seed(uint32_t seed);

    // Uniform in [min, max], both ends included. min > max works the same way round.
    static float Range(float min, float max);
    // Uniform in [min, max), max excluded; min >= max returns min.
    static int Range(int min, int max);
    // Uniform in [0, 1], both ends included.
    static float Value();

    static Vec2 InsideUnitCircle();  ///< uniform over the disk of radius 1 (its rim included)
    static Vec3 OnUnitSphere();      ///< uniform over the sphere's surface, length 1
    static Vec3 InsideUnitSphere();  ///< uniform over the ball of radius 1 (its surface included)

    // The mappings from raw engine output, public so their extremes can be checked without
    // waiting millions of draws for them to come up.
    // The top 24 bits over 2^24 - 1: 0 and 1 are both reachable, steps of about 6e-8.
    static float UnitFromBits(uint32_t bits);
    // min at u = 0 and max at u = 1 exactly (a plain min + (max - min) * u can miss max by a
    // rounding step).
    static float FloatFromUnit(float u, float min, float max);
};
