#pragma once
// Puts the engine's global state back to a fresh start: no objects, nothing scheduled, the
// scene list and the clocks at zero. For the test fixtures and the benchmarks, which build
// scene after scene in one program.
#include "platform/core/DelayedCalls.h"
#include "platform/core/FrameLoop.h"
#include "platform/core/Routine.h"
#include "platform/core/Time.h"
#include "platform/core/World.h"

inline void ResetEngineState() {
    World::Clear();
    DelayedCalls::Clear();
    Routines::Clear();
    SceneManager::Reset();
    Time::Reset();
    FrameLoop::ResetClock();
}
