#include "platform/input/ReplayPlayer.h"

#include "platform/input/Input.h"

#include <utility>

ReplayPlayer::ReplayPlayer(Replay replay) : replay_(std::move(replay)), base_(Input::FrameCount()) {}

void ReplayPlayer::PostEvents(std::size_t frame, bool duringPump) {
    // Everything due by now, so a step the runner skipped delays its events rather than
    // stopping the whole replay at them.
    const auto& events = replay_.events;
    auto due = [&](const ReplayEvent& e) {
        const std::size_t f = std::size_t(e.frame);
        return f < frame || (f == frame && (duringPump || !e.duringPump));
    };
    while (cursor_ < events.size() && due(events[cursor_])) Input::PostPastTap(events[cursor_++].event);
}

void ReplayPlayer::BeforeFrame() {
    PostEvents(next_, false);
    if (HasFrame()) Input::SetScreenSize(replay_.frames[next_].width, replay_.frames[next_].height);
}

float ReplayPlayer::NextFrameTime() { return HasFrame() ? replay_.frames[next_++].dt : 0.0f; }

void ReplayPlayer::Pumped(int frame) {
    if (frame - base_ - 1 < 0) return;
    PostEvents(std::size_t(frame - base_ - 1), true);
}
