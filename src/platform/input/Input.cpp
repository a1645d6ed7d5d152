/*
 * Gathers input events as they are posted and turns them, once per frame, into the state that game
 * code queries. A posted event passes the tap, if one is set; quit, screen size and focus take
 * effect at once, and whatever still concerns the frame is queued. BeginFrame pumps the backend,
 * tells the tap, clears the previous frame's edges and applies the queue in order. A touch event
 * that would hide a phase of its finger goes back to the queue, along with that finger's later
 * events. All of it works on the single InputState behind State().
 */
#include "platform/input/Input.h"

#include "platform/core/Log.h"
#include "platform/input/IInputBackend.h"
#include "platform/input/IInputTap.h"

#include <algorithm>
#include <array>
#include <string>

namespace {

// Sizes the key table and is the upper bound in ValidKey, so Count has to stay behind every real
// key in the enum.
constexpr int kKeyCount = static_cast<int>(Key::Count);

// `down` and `up` are edges that last one frame, `held` is the level. A press and release queued
// for the same frame leave both edges set and `held` false, so a quick tap is still seen.
struct KeyState {
    bool held = false;
    bool down = false;
    bool up = false;
};

struct InputState {
    std::shared_ptr<IInputBackend> backend;
    std::shared_ptr<IInputTap> tap;
    bool pumping = false;  ///< the backend is posting from inside BeginFrame
    std::vector<InputEvent> pending;
    // BeginFrame's lists, kept so a frame's input allocates nothing once they have grown.
    std::vector<InputEvent> applying;
    std::vector<InputEvent> later;
    std::vector<int> waitingFingers;

    Vec2 pointer;
    bool pointerHeld = false;
    bool pointerDown = false;
    bool pointerUp = false;
    int pointerFinger = -1;  ///< finger that drives the pointer, -1 when none

    std::vector<Touch> touches;
    // Runs parallel to `touches`: index i means the same finger in both, so the two are pushed and
    // erased together.
    std::vector<Vec2> touchStart;  ///< each touch's position at the start of the frame

    std::array<KeyState, kKeyCount> keys{};

    int width = Input::kDefaultWidth;
    int height = Input::kDefaultHeight;
    bool focused = true;
    // Changes in posting order, piling up until TakeFocusChanges collects them.
    std::vector<bool> focusChanges;
    bool quit = false;
    int frame = 0;

    // Room for a busy frame's events up front (a scripted finger queues whole strokes), so
    // the lists never grow in play.
    InputState() {
        // BeginFrame swaps these three buffers among themselves, so each of them needs the same
        // room.
        for (auto* list : {&pending, &applying, &later}) list->reserve(kEventsPerFrame);
        waitingFingers.reserve(kFingers);
        touches.reserve(kFingers);
        touchStart.reserve(kFingers);
    }
    static constexpr size_t kEventsPerFrame = 64;
    static constexpr size_t kFingers = 10;
};

InputState& State() {
    static InputState state;
    return state;
}

bool ValidKey(Key key) {
    int k = static_cast<int>(key);
    return k > static_cast<int>(Key::None) && k < kKeyCount;
}

const KeyState* FindKey(Key key) {
    if (!ValidKey(key)) {
        Log::Error("input: asked about key " + std::to_string(static_cast<int>(key)) +
                   ", which is not a key");
        return nullptr;
    }
    return &State().keys[static_cast<int>(key)];
}

// Returns an index rather than a pointer because it has to address `touchStart` as well; it holds
// only until touches are next erased.
int FindTouch(int fingerId) {
    auto& t = State().touches;
    for (size_t i = 0; i < t.size(); ++i)
        if (t[i].fingerId == fingerId) return static_cast<int>(i);
    return -1;
}

bool IsTouchEvent(InputEventType type) {
    return type == InputEventType::TouchBegin || type == InputEventType::TouchMove ||
           type == InputEventType::TouchEnd || type == InputEventType::TouchCancel;
}

void PointerPress(Vec2 p) {
    auto& s = State();
    s.pointer = p;
    s.pointerHeld = true;
    s.pointerDown = true;
}

// The position is taken even when nothing was held, but the up edge needs a press before it, so a
// stray release reports nothing.
void PointerRelease(Vec2 p) {
    auto& s = State();
    s.pointer = p;
    if (!s.pointerHeld) return;
    s.pointerHeld = false;
    s.pointerUp = true;
}

// Runs when a queued focus loss is applied. Canceled touches stay listed for the rest of this
// frame and are erased by the next StartFrameState; moves of such a finger arriving after that
// find no touch and are dropped.
void ReleaseEverything() {
    auto& s = State();
    PointerRelease(s.pointer);
    s.pointerFinger = -1;
    for (auto& k : s.keys) {
        if (k.held) k.up = true;
        k.held = false;
    }
    for (auto& t : s.touches)
        if (t.phase != TouchPhase::Ended) t.phase = TouchPhase::Canceled;
}

// Returns false when the event has to wait for the next frame (see the note in Input.h).
bool ApplyTouch(const InputEvent& e) {
    auto& s = State();
    int i = FindTouch(e.fingerId);
    // An ended or canceled touch keeps its entry until the next frame starts, so its finger can
    // still be found here while it accepts no more events.
    bool finished = i >= 0 && (s.touches[i].phase == TouchPhase::Ended ||
                               s.touches[i].phase == TouchPhase::Canceled);
    switch (e.type) {
        case InputEventType::TouchBegin:
            if (finished) return false;  // the same finger again: its new touch is next frame's
            if (i >= 0) break;           // already down; the begin repeats what we know
            s.touches.push_back({e.fingerId, e.position, {}, TouchPhase::Began});
            s.touchStart.push_back(e.position);
            // The first finger down drives the pointer. When it lifts, fingers already down do not
            // take over; the next new touch does.
            if (s.pointerFinger < 0) {
                s.pointerFinger = e.fingerId;
                PointerPress(e.position);
            }
            return true;
        case InputEventType::TouchMove:
        case InputEventType::TouchEnd:
        case InputEventType::TouchCancel: {
            if (i < 0) return true;  // a finger we never saw go down (before a Reset)
            if (finished) return false;
            Touch& t = s.touches[i];
            bool ends = e.type != InputEventType::TouchMove;
            // A touch has to show Began for a whole frame. With a begin and an end both queued for
            // frame 5, frame 5 shows Began, frame 6 Ended, and in frame 7 the touch is gone.
            if (ends && t.phase == TouchPhase::Began) return false;
            t.position = e.position;
            // Measured from the start of the frame, not from the last event, so several moves add
            // up by themselves: from x = 10, moves to 14 and then 19 give a delta of 9.
            t.deltaPosition = t.phase == TouchPhase::Began ? Vec2{} : e.position - s.touchStart[i];
            // A finger that moves and comes back to its starting point within the frame reads
            // Stationary. Moves in the frame of the begin leave the phase at Began.
            if (ends)
                t.phase = e.type == InputEventType::TouchEnd ? TouchPhase::Ended : TouchPhase::Canceled;
            else if (t.phase != TouchPhase::Began)
                t.phase = t.deltaPosition == Vec2{} ? TouchPhase::Stationary : TouchPhase::Moved;
            if (e.fingerId == s.pointerFinger) {
                if (ends) {
                    PointerRelease(e.position);
                    s.pointerFinger = -1;
                } else {
                    s.pointer = e.position;
                }
            }
            return true;
        }
        default:
            return true;
    }
    return true;
}

void ApplyKey(const InputEvent& e) {
    if (!ValidKey(e.key)) {
        Log::Error("input: key event for " + std::to_string(static_cast<int>(e.key)) +
                   ", which is not a key; ignored");
        return;
    }
    KeyState& k = State().keys[static_cast<int>(e.key)];
    if (e.type == InputEventType::KeyDown) {
        if (!k.held) k.down = true;  // a held key's repeats are not new presses
        k.held = true;
    } else if (k.held) {
        // Reached only for a held key, so the real key-up that follows a release by focus loss
        // gives no second up edge.
        k.held = false;
        k.up = true;
    }
}

// Applies one queued event; false when it (and the rest of its finger's events) must wait.
bool Apply(const InputEvent& e) {
    auto& s = State();
    switch (e.type) {
        case InputEventType::PointerDown: PointerPress(e.position); return true;
        case InputEventType::PointerMove: s.pointer = e.position; return true;
        case InputEventType::PointerUp: PointerRelease(e.position); return true;
        case InputEventType::KeyDown:
        case InputEventType::KeyUp: ApplyKey(e); return true;
        case InputEventType::Focus:
            // Only losing focus acts here. Gaining it restores nothing: a key counts as held again
            // only after another KeyDown.
            if (!e.focused) ReleaseEverything();
            return true;
        // Only touch events can be told to wait; anything else counts as applied, so it cannot
        // circle in the queue.
        default:
            if (IsTouchEvent(e.type)) return ApplyTouch(e);
            return true;
    }
}

// Has to run before the frame's events are applied, otherwise it would wipe the edges and phases
// they set.
void StartFrameState() {
    auto& s = State();
    s.pointerDown = false;
    s.pointerUp = false;
    for (auto& k : s.keys) k.down = k.up = false;
    // Walks backwards so that an erase shifts only entries already visited.
    for (size_t i = s.touches.size(); i-- > 0;) {
        TouchPhase p = s.touches[i].phase;
        if (p == TouchPhase::Ended || p == TouchPhase::Canceled) {
            s.touches.erase(s.touches.begin() + static_cast<long>(i));
            s.touchStart.erase(s.touchStart.begin() + static_cast<long>(i));
        }
    }
    // Fingers still down count as Stationary until a move says otherwise, and their deltas start
    // again from where they are now.
    for (size_t i = 0; i < s.touches.size(); ++i) {
        s.touches[i].phase = TouchPhase::Stationary;
        s.touches[i].deltaPosition = {};
        s.touchStart[i] = s.touches[i].position;
    }
}

}  // namespace

std::string_view KeyName(Key key) {
    static constexpr std::string_view kLetters[] = {
        "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
        "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"};
    static constexpr std::string_view kDigits[] = {"Alpha0", "Alpha1", "Alpha2", "Alpha3",
                                                   "Alpha4", "Alpha5", "Alpha6", "Alpha7",
                                                   "Alpha8", "Alpha9"};
    int k = static_cast<int>(key);
    // Indexing by distance from the first key relies on the letters, and likewise the digits,
    // being consecutive in the enum: Key::C is 2 past Key::A and picks "C".
    if (key >= Key::A && key <= Key::Z) return kLetters[k - static_cast<int>(Key::A)];
    if (key >= Key::Alpha0 && key <= Key::Alpha9) return kDigits[k - static_cast<int>(Key::Alpha0)];
    switch (key) {
        case Key::Space: return "Space";
        case Key::Escape: return "Escape";
        case Key::Return: return "Return";
        case Key::Up: return "Up";
        case Key::Down: return "Down";
        case Key::Left: return "Left";
        case Key::Right: return "Right";
        default: return "None";
    }
}

Vec2 Input::MousePosition() { return State().pointer; }
// Button 0 is the only one tracked, and the finger driving the pointer sets it too; other buttons
// read as false.
bool Input::GetMouseButton(int button) { return button == 0 && State().pointerHeld; }
bool Input::GetMouseButtonDown(int button) { return button == 0 && State().pointerDown; }
bool Input::GetMouseButtonUp(int button) { return button == 0 && State().pointerUp; }

int Input::TouchCount() { return static_cast<int>(State().touches.size()); }
// Refers to the live list, whose contents change with the next BeginFrame; copy what has to
// outlast the frame.
const std::vector<Touch>& Input::Touches() { return State().touches; }
Touch Input::GetTouch(int index) {
    if (index < 0 || index >= TouchCount()) {
        Log::Error("input: GetTouch(" + std::to_string(index) + ") with " +
                   std::to_string(TouchCount()) + " touches");
        return {};
    }
    return State().touches[index];
}

bool Input::GetKey(Key key) {
    const KeyState* k = FindKey(key);
    return k && k->held;
}
bool Input::GetKeyDown(Key key) {
    const KeyState* k = FindKey(key);
    return k && k->down;
}
bool Input::GetKeyUp(Key key) {
    const KeyState* k = FindKey(key);
    return k && k->up;
}

int Input::ScreenWidth() { return State().width; }
int Input::ScreenHeight() { return State().height; }
bool Input::HasFocus() { return State().focused; }
int Input::FrameCount() { return State().frame; }

void Input::BeginFrame() {
    auto& s = State();
    if (s.backend) {
        s.pumping = true;
        s.backend->Pump();
        s.pumping = false;
    }
    // Held by value: a tap that takes itself out while pumping lives to the end of its call.
    if (std::shared_ptr<IInputTap> tap = s.tap) tap->Pumped(s.frame + 1);
    // Counted after the pump, so events posted before BeginFrame and during it are both announced
    // to the tap with the same number, that of the frame about to start.
    ++s.frame;
    StartFrameState();

    std::vector<InputEvent>& events = s.applying;
    // `applying` was left empty by the previous frame, so `pending` is empty after the swap and a
    // post made during the loop cannot disturb the list being walked.
    events.swap(s.pending);
    s.pending.clear();
    std::vector<InputEvent>& later = s.later;
    later.clear();
    std::vector<int>& waiting = s.waitingFingers;
    waiting.clear();
    auto isWaiting = [&](int finger) { return std::find(waiting.begin(), waiting.end(), finger) != waiting.end(); };
    // Once one event of a finger waits, its later ones must too, or they would overtake it. Begin,
    // end, begin of one finger takes three frames: Began, Ended, Began. Keys and other fingers
    // queued behind it are still applied now.
    for (const InputEvent& e : events) {
        bool touch = IsTouchEvent(e.type);
        if (touch && isWaiting(e.fingerId)) {
            later.push_back(e);
        } else if (!Apply(e)) {
            if (!isWaiting(e.fingerId)) waiting.push_back(e.fingerId);
            later.push_back(e);
        }
    }
    // Anything posted while applying (nothing today) goes after what waits.
    later.insert(later.end(), s.pending.begin(), s.pending.end());
    // What waits becomes the head of the queue, ahead of anything posted for the next frame.
    s.pending.swap(later);
    events.clear();
}

// Hands the list over and leaves it empty, so each change is delivered to one caller only.
std::vector<bool> Input::TakeFocusChanges() {
    std::vector<bool> out;
    out.swap(State().focusChanges);
    return out;
}

bool Input::QuitRequested() { return State().quit; }

// Resize events end up here as well. A bad size leaves both old dimensions in place.
void Input::SetScreenSize(int width, int height) {
    if (width <= 0 || height <= 0) {
        Log::Error("input: screen size " + std::to_string(width) + "x" + std::to_string(height) +
                   " ignored; it must be positive");
        return;
    }
    State().width = width;
    State().height = height;
}

void Input::Post(const InputEvent& event) {
    auto& s = State();
    // A refusal by the tap drops the event entirely, quit and resize included. The frame passed is
    // the next one, since the current frame's queue has already been applied.
    if (s.tap && !s.tap->Posted(event, s.frame + 1, s.pumping)) return;
    PostPastTap(event);
}

void Input::PostPastTap(const InputEvent& event) {
    auto& s = State();
    switch (event.type) {
        case InputEventType::Quit: s.quit = true; return;
        case InputEventType::Resize: SetScreenSize(event.width, event.height); return;
        case InputEventType::Focus:
            // Repeats are dropped, so recorded changes alternate; focus starts out true, which
            // makes the first one a loss.
            if (event.focused == s.focused) return;
            s.focused = event.focused;
            s.focusChanges.push_back(event.focused);
            break;  // also queued: losing focus releases what is held at the next frame
        default: break;
    }
    s.pending.push_back(event);
}

void Input::SetBackend(std::shared_ptr<IInputBackend> backend) { State().backend = std::move(backend); }

void Input::SetTap(std::shared_ptr<IInputTap> tap) { State().tap = std::move(tap); }

// Drops the backend and the tap too, along with queued events, and sets the frame count back to 0;
// both have to be set again afterwards.
void Input::Reset() { State() = InputState{}; }
