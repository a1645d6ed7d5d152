#pragma once
// One frame of the game, in this order:
//   clock, services' BeginFrame (input), pending Starts,
//   fixed steps: FixedUpdate, services' FixedStep (physics step and its events),
//   pending Starts, Update, due delayed calls, routines whose wait ended,
//   services' PreLateUpdate (animation, navigation), LateUpdate, services' Render,
//   end-of-frame routines, services' EndOfFrame, deferred destruction and scene loads,
//   services' AfterFrame (the commit of the frame's preference writes).
class FrameLoop {
public:
    static void Frame(float dt);
    // Forgets the fixed-step remainder (a new run).
    static void ResetClock() { accumulator_ = 0; }

private:
    static inline double accumulator_ = 0;
};
