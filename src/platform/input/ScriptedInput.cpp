/*
 * Keeps a list of events sorted by the pump they are due at, and gives the due ones to Input::Post
 * on each Pump. The named calls build an event and pass it to Queue, which turns an offset from
 * now into an absolute pump number. Calls that queue a sequence check their offset first and
 * return the offset just after their last event.
 */
#include "platform/input/ScriptedInput.h"

#include "platform/core/Log.h"
#include "platform/input/Input.h"

#include <algorithm>
#include <string>

// Sequences pass their offset through here before adding to it, so a negative one is reported once
// and the gesture keeps its shape. Tap at -3 becomes down at 0 and up at 1; unchecked, both would
// end up at 0.
int ScriptedInput::CheckedOffset(int inFrames) const {
    if (inFrames >= 0) return inFrames;
    Log::Error("input: script event queued " + std::to_string(inFrames) +
               " frames from now; it goes to the next frame instead");
    return 0;
}

void ScriptedInput::Queue(const InputEvent& event, int inFrames) {
    // After 5 pumps, offset 0 gives frame 5, which the next Pump delivers because it compares
    // before it counts itself.
    Scheduled s{pumps_ + CheckedOffset(inFrames), nextOrder_++, event};
    // The new event has the highest order so far, so it lands behind those already queued for its
    // frame.
    auto at = std::upper_bound(queue_.begin(), queue_.end(), s, [](const Scheduled& a, const Scheduled& b) {
        return a.frame != b.frame ? a.frame < b.frame : a.order < b.order;
    });
    queue_.insert(at, s);
}

void ScriptedInput::Pump() {
    size_t due = 0;
    while (due < queue_.size() && queue_[due].frame <= pumps_) ++due;
    // Copied out first: a Post that ends up queueing more script must not see a half-erased list.
    now_.assign(queue_.begin(), queue_.begin() + static_cast<long>(due));
    queue_.erase(queue_.begin(), queue_.begin() + static_cast<long>(due));
    // Counted before posting, so an event queued with offset 0 from inside a Post waits for the
    // next Pump.
    ++pumps_;
    for (const Scheduled& s : now_) Input::Post(s.event);
}

void ScriptedInput::PointerDown(Vec2 p, int inFrames) {
    Queue(InputEvent::Pointer(InputEventType::PointerDown, p), inFrames);
}
void ScriptedInput::PointerMove(Vec2 p, int inFrames) {
    Queue(InputEvent::Pointer(InputEventType::PointerMove, p), inFrames);
}
void ScriptedInput::PointerUp(Vec2 p, int inFrames) {
    Queue(InputEvent::Pointer(InputEventType::PointerUp, p), inFrames);
}

int ScriptedInput::Tap(Vec2 p, int inFrames) {
    inFrames = CheckedOffset(inFrames);
    PointerDown(p, inFrames);
    PointerUp(p, inFrames + 1);
    return inFrames + 2;
}

int ScriptedInput::MoveOver(Vec2 from, Vec2 to, int frames, int inFrames) {
    inFrames = CheckedOffset(inFrames);
    if (frames < 1) {
        Log::Error("input: scripted move over " + std::to_string(frames) +
                   " frames; it moves in one frame instead");
        frames = 1;
    }
    // Over 4 frames the moves go to 1/4, 2/4 and 3/4 of the way, then to `to` itself, which
    // rounding in the Lerp could miss.
    for (int i = 1; i <= frames; ++i)
        PointerMove(i == frames ? to : Vec2::Lerp(from, to, float(i) / float(frames)),
                    inFrames + i - 1);
    return inFrames + frames;
}

int ScriptedInput::Drag(Vec2 from, Vec2 to, int frames, int inFrames) {
    inFrames = CheckedOffset(inFrames);
    PointerDown(from, inFrames);
    // With 10 frames from offset 0: down at 0, moves at 1 to 10, up at 11, and 12 is returned.
    // Taking the end from MoveOver also covers a frame count it had to raise to 1.
    int end = MoveOver(from, to, frames, inFrames + 1);
    PointerUp(to, end);
    return end + 1;
}

void ScriptedInput::KeyDown(Key key, int inFrames) {
    Queue(InputEvent::KeyEvent(InputEventType::KeyDown, key), inFrames);
}
void ScriptedInput::KeyUp(Key key, int inFrames) {
    Queue(InputEvent::KeyEvent(InputEventType::KeyUp, key), inFrames);
}
int ScriptedInput::KeyPress(Key key, int inFrames) {
    inFrames = CheckedOffset(inFrames);
    KeyDown(key, inFrames);
    KeyUp(key, inFrames + 1);
    return inFrames + 2;
}

void ScriptedInput::TouchBegin(int id, Vec2 p, int inFrames) {
    Queue(InputEvent::Finger(InputEventType::TouchBegin, id, p), inFrames);
}
void ScriptedInput::TouchMove(int id, Vec2 p, int inFrames) {
    Queue(InputEvent::Finger(InputEventType::TouchMove, id, p), inFrames);
}
void ScriptedInput::TouchEnd(int id, Vec2 p, int inFrames) {
    Queue(InputEvent::Finger(InputEventType::TouchEnd, id, p), inFrames);
}
void ScriptedInput::TouchCancel(int id, Vec2 p, int inFrames) {
    Queue(InputEvent::Finger(InputEventType::TouchCancel, id, p), inFrames);
}

void ScriptedInput::FocusChange(bool focused, int inFrames) { Queue(InputEvent::FocusEvent(focused), inFrames); }
void ScriptedInput::RequestQuit(int inFrames) { Queue(InputEvent::QuitEvent(), inFrames); }
void ScriptedInput::Resize(int w, int h, int inFrames) { Queue(InputEvent::ResizeEvent(w, h), inFrames); }
