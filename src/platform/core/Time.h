#pragma once
// Frame clock. Game time advances by the frame time at the start of every frame; during
// fixed steps DeltaTime() reads the fixed step, as physics code expects.
#include <cstdint>

class Time {
public:
    static float DeltaTime() { return inFixed_ ? fixedDelta_ : delta_; }  ///< seconds
    static float FixedDeltaTime() { return fixedDelta_; }                 ///< seconds
    static float GameTime() { return float(time_); }                      ///< seconds since start
    static double GameTimeExact() { return time_; }
    static float FixedTime() { return float(fixedTime_); }
    static uint64_t FrameCount() { return frame_; }
    static bool InFixedStep() { return inFixed_; }

    // Driven by the frame loop (and by tests that step time by hand).
    static void SetFixedDeltaTime(float s) { fixedDelta_ = s > 0 ? s : 0.02f; }
    static void BeginFrame(float dt) {
        delta_ = dt;
        time_ += dt;
        ++frame_;
    }
    static void BeginFixedStep() {
        inFixed_ = true;
        fixedTime_ += fixedDelta_;
    }
    static void EndFixedStep() { inFixed_ = false; }
    static void Reset() {
        delta_ = 1.0f / 60.0f;
        fixedDelta_ = 0.02f;
        time_ = 0;
        fixedTime_ = 0;
        frame_ = 0;
        inFixed_ = false;
    }

private:
    static inline float delta_ = 1.0f / 60.0f;
    static inline float fixedDelta_ = 0.02f;
    static inline double time_ = 0;
    static inline double fixedTime_ = 0;
    static inline uint64_t frame_ = 0;
    static inline bool inFixed_ = false;
};
