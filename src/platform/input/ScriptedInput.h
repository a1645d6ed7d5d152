#pragma once
// Input from a script instead of a person: tests and the automatic player queue what a
// finger or a keyboard would do and when, and Input plays it back frame by frame.
//
// Every call takes `inFrames`, the number of frames from now: 0 delivers the event to the
// next BeginFrame, 1 to the one after, and so on. Events due in the same frame keep the
// order they were queued in. Sequences return the offset just after their last event, so
// they chain: `int t = script.Drag(a, b, 10); script.Tap(c, t);`.
#include "platform/core/Math.h"
#include "platform/input/IInputBackend.h"
#include "platform/input/InputEvent.h"

#include <cstdint>
#include <vector>

class ScriptedInput : public IInputBackend {
public:
    /// Made with room for a few whole strokes, so queueing them never grows the lists in play.
    ScriptedInput() {
        queue_.reserve(kRoom);
        now_.reserve(kRoom);
    }
    void PointerDown(Vec2 position, int inFrames = 0);
    void PointerMove(Vec2 position, int inFrames = 0);
    void PointerUp(Vec2 position, int inFrames = 0);
    /// Down, then up one frame later. Returns inFrames + 2.
    int Tap(Vec2 position, int inFrames = 0);
    /// `frames` moves, one per frame, evenly spaced from `from` to `to` and ending on `to`
    /// (frames >= 1). No press or release: for steering while the pointer is held.
    /// Returns inFrames + frames.
    int MoveOver(Vec2 from, Vec2 to, int frames, int inFrames = 0);
    /// Down on `from`, the moves of MoveOver over `frames` frames, and up on `to` in the
    /// frame after the last move. Returns inFrames + frames + 2.
    int Drag(Vec2 from, Vec2 to, int frames, int inFrames = 0);

    void KeyDown(Key key, int inFrames = 0);
    void KeyUp(Key key, int inFrames = 0);
    /// Down, then up one frame later. Returns inFrames + 2.
    int KeyPress(Key key, int inFrames = 0);

    void TouchBegin(int fingerId, Vec2 position, int inFrames = 0);
    void TouchMove(int fingerId, Vec2 position, int inFrames = 0);
    void TouchEnd(int fingerId, Vec2 position, int inFrames = 0);
    void TouchCancel(int fingerId, Vec2 position, int inFrames = 0);

    void FocusChange(bool focused, int inFrames = 0);
    void RequestQuit(int inFrames = 0);
    void Resize(int width, int height, int inFrames = 0);

    /// Any event; the named calls above all come here.
    void Queue(const InputEvent& event, int inFrames = 0);

    /// True when nothing is left to deliver.
    bool Idle() const { return queue_.empty(); }
    int PendingCount() const { return static_cast<int>(queue_.size()); }
    void Clear() { queue_.clear(); }

    void Pump() override;

private:
    struct Scheduled {
        int64_t frame;   ///< pump number it is due at
        uint64_t order;  ///< queue order, to keep same-frame events in sequence
        InputEvent event;
    };
    int CheckedOffset(int inFrames) const;

    static constexpr size_t kRoom = 256;
    std::vector<Scheduled> queue_;  ///< sorted by (frame, order)
    std::vector<Scheduled> now_;    ///< the events of the pump in progress
    int64_t pumps_ = 0;             ///< Pump calls so far
    uint64_t nextOrder_ = 0;
};
