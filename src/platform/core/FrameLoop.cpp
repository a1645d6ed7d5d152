/*
 * Runs one frame, fitting zero or more fixed steps into its time before the once-per-frame phases.
 */
#include "platform/core/FrameLoop.h"

#include "platform/core/DelayedCalls.h"
#include "platform/core/Routine.h"
#include "platform/core/Time.h"
#include "platform/core/World.h"

void FrameLoop::Frame(float dt) {
    Time::BeginFrame(dt);
    World::ServicesBeginFrame();
    World::RunPendingStarts();

    const float step = Time::FixedDeltaTime();
    // Unused time carries over: starting from zero, a 0.05 s frame with 0.02 s steps runs two and
    // leaves 0.01 s.
    accumulator_ += dt;
    // Tolerance: 50 steps of 0.02 s in 60 frames of 1/60 s must not lose one to rounding.
    while (accumulator_ + 1e-6 >= step) {
        accumulator_ -= step;
        Time::BeginFixedStep();
        World::RunFixedUpdate();
        World::ServicesFixedStep(step);
        Time::EndFixedStep();
    }

    // Catches starts that became pending during the fixed steps, before Update runs.
    World::RunPendingStarts();
    World::RunUpdate();
    DelayedCalls::RunDue();
    Routines::RunDue();
    World::ServicesPreLateUpdate(dt);
    World::RunLateUpdate();
    World::ServicesRender();
    Routines::RunEndOfFrame();
    World::ServicesEndOfFrame();
    World::EndFrame();
    World::ServicesAfterFrame();
}
