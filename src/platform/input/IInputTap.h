#pragma once
// Sits between the sources of input and Input: it sees every posted event first, and may
// keep it out. A recording of a run taps the events to write them down; a replay keeps the
// live ones out and posts what was recorded instead (Input::PostPastTap).
#include "platform/input/InputEvent.h"

class IInputTap {
public:
    virtual ~IInputTap() = default;
    /// An event posted to Input. `frame` is the Input frame (FrameCount) that will first
    /// see it; `duringPump` says it was posted by the backend at the start of that frame
    /// rather than before it. False keeps the event out.
    virtual bool Posted(const InputEvent& event, int frame, bool duringPump) = 0;
    /// Called at the start of BeginFrame for `frame`, right after the backend has pumped.
    virtual void Pumped(int frame) = 0;
};
