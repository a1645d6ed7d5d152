#pragma once
// Writes a run down as it happens: installed as Input's tap, it notes every event posted
// with the frame that first sees it, and the runner tells it each frame's time. The
// recording keeps the first ReplayFile::kMaxFrames frames of a longer run.
#include <cstdint>
#include <string>

#include "platform/input/IInputTap.h"
#include "platform/input/Replay.h"

class ReplayRecorder : public IInputTap {
public:
    /// `start` holds what the run starts from (build, levels, seed, autoplay, store); frames
    /// and events are added as they come, counted from the current Input frame.
    explicit ReplayRecorder(Replay start);

    bool Posted(const InputEvent& event, int frame, bool duringPump) override;
    void Pumped(int) override {}

    /// Right before each frame: the time it is given, with the screen size it runs at.
    void Frame(float dt);

    const Replay& Recording() const { return replay_; }
    /// The run went on past what a recording holds.
    bool Cut() const { return cut_; }

private:
    Replay replay_;
    int base_;  // the Input frame before the first recorded one
    bool cut_ = false;
};
