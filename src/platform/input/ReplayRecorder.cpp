#include "platform/input/ReplayRecorder.h"

#include "platform/core/Log.h"
#include "platform/input/Input.h"

#include <utility>

namespace {
// A recording reserves this much up front, so the frames of the first minutes never stop
// to grow their lists (about a minute and a half at 60 frames a second).
constexpr std::size_t kReservedFrames = 1 << 13;
constexpr std::size_t kReservedEvents = 1 << 12;
}  // namespace

ReplayRecorder::ReplayRecorder(Replay start) : replay_(std::move(start)), base_(Input::FrameCount()) {
    replay_.frames.clear();
    replay_.events.clear();
    replay_.frames.reserve(kReservedFrames);
    replay_.events.reserve(kReservedEvents);
}

bool ReplayRecorder::Posted(const InputEvent& event, int frame, bool duringPump) {
    if (cut_) return true;
    if (replay_.events.size() >= ReplayFile::kMaxEvents) {
        cut_ = true;
        Log::Error("replay: the run has more input than a recording holds; it keeps the first " +
                   std::to_string(replay_.frames.size()) + " frames");
        return true;
    }
    replay_.events.push_back({frame - base_ - 1, duringPump, event});
    return true;
}

void ReplayRecorder::Frame(float dt) {
    if (cut_) return;
    if (replay_.frames.size() >= ReplayFile::kMaxFrames) {
        cut_ = true;
        Log::Error("replay: the run is longer than a recording holds; it keeps the first " +
                   std::to_string(replay_.frames.size()) + " frames");
        return;
    }
    replay_.frames.push_back({dt, Input::ScreenWidth(), Input::ScreenHeight()});
}
