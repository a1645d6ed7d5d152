#pragma once
// Plays a recording back: installed as Input's tap, it keeps every live event out (the
// window's, the automatic player's) and posts the recorded ones where they came, those from
// before a frame when the runner calls BeforeFrame, those of a frame's pump in its pump.
// The runner takes each frame's time from NextFrameTime.
//
//   player->BeforeFrame();                       // also once after the last frame
//   while (player->HasFrame()) { Engine::Frame(player->NextFrameTime()); player->BeforeFrame(); }
#include <cstddef>

#include "platform/input/IInputTap.h"
#include "platform/input/Replay.h"

class ReplayPlayer : public IInputTap {
public:
    /// Frames are counted from the current Input frame on.
    explicit ReplayPlayer(Replay replay);

    bool Posted(const InputEvent&, int, bool) override { return false; }
    void Pumped(int frame) override;

    /// What came before the next frame (or, after the last, before the run ended) goes to
    /// Input, and the next frame's screen size is set.
    void BeforeFrame();
    bool HasFrame() const { return next_ < replay_.frames.size(); }
    /// The next frame's time; moves on to the frame after it. Only while HasFrame().
    float NextFrameTime();

    const Replay& Recording() const { return replay_; }

private:
    // Posts the events due before frame `frame` (false) or by the end of its pump (true).
    void PostEvents(std::size_t frame, bool duringPump);

    Replay replay_;
    int base_;
    std::size_t next_ = 0;    // the next frame to run
    std::size_t cursor_ = 0;  // the next event to post
};
