/*
 * Turns finger and key input into the OnDrag, Drag and OnHold events. TouchDown opens a finger's
 * touch, Update carries it through PreDrag until the travel reaches DragMinDelta and through
 * DragStep from then on, and TouchUp closes it. SteerByKeys runs in the same Update and raises
 * OnDrag and Drag for the keys. Touched and KeySteer say who owns the touch; each side checks the
 * other's flag before it begins, so the two are not set together.
 */
#include "player/InputManager.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/data/Reflection.h"
#include "platform/input/Input.h"
#include "player/JoyPad.h"

namespace {
// Each direction of the stick and the keys that push it there.
struct SteeringKeys {
    Key arrow, letter;
    Vec2 direction;  // screen axes, as a finger's travel
};
constexpr SteeringKeys kSteering[] = {
    {Key::Up, Key::W, {0, 1}},
    {Key::Down, Key::S, {0, -1}},
    {Key::Left, Key::A, {-1, 0}},
    {Key::Right, Key::D, {1, 0}},
};
}  // namespace

REGISTER_COMPONENT(InputManager)
void InputManager::Reflect(TypeBuilder<InputManager>& t) {
    t.Field("HoldInputTimeLimit", &InputManager::HoldInputTimeLimit)
        .Field("DragMinDelta", &InputManager::DragMinDelta)
        .Field("DistanceSensitive", &InputManager::DistanceSensitive);
    t.Method("TouchDown", &InputManager::TouchDown)
        .Method("TouchUp", &InputManager::TouchUp)
        .Method("ForceTouchDown", &InputManager::ForceTouchDown)
        .Method("ResetInput", &InputManager::ResetInput);
    t.Validate([](InputManager& m, ReadContext& ctx) {
        const std::string who = "'" + m.Name() + "' (InputManager): ";
        if (m.HoldInputTimeLimit < 0) ctx.Problem(who + "HoldInputTimeLimit must be 0 or more seconds");
        if (m.DragMinDelta < 0) ctx.Problem(who + "DragMinDelta must be 0 or more");
        if (!m.gameObject()->GetComponentInChildren<JoyPad>(true))
            ctx.Problem(who + "needs a JoyPad on its object or below it: the stick it moves");
    });
}

void InputManager::Awake() {
    Instance = this;
    // Measured once here, so travel is a fraction of this side: on a 1080 x 1920 screen, 108
    // pixels count as 0.1.
    ScreenMultiplier = float(std::min(Input::ScreenWidth(), Input::ScreenHeight()));
    OnDrag.Clear();
    Drag.Clear();
    OnHold.Clear();
    Pad = GetComponentInChildren<JoyPad>(true);
    if (!Pad) Log::Error("'" + gameObject()->Path() + "' (InputManager): no JoyPad below it; touches will not show a stick");
}

void InputManager::Start() {
    // The pad measured itself when it was created, before any object starts.
    const float range = Pad ? Pad->HandleRange / float(Input::ScreenWidth()) : 0.0f;
    HandleRange = range * range;
}

void InputManager::OnDestroy() {
    // A manager created later may have taken Instance; its entry is left alone.
    if (Instance == this) Instance = nullptr;
}

// ---- helpers ---------------------------------------------------------------------------

Vec3 InputManager::Pointer() { return Vec3(Input::MousePosition(), 0); }

Vec2 InputManager::ToShortSide(Vec3 pixels) const {
    return Vec2{pixels.x, pixels.y} / ScreenMultiplier;
}

Vec3 InputManager::PadPosition() const { return Pad ? Pad->Position() : DragStartPosition; }

Vec3 InputManager::FlatDirection(Vec2 v) { return Vec3(v.x, 0, v.y).Normalized(); }

Vec3 InputManager::ConvertToViewport(Vec3 input) const {
    return {input.x / ScreenMultiplier, 0, input.y / ScreenMultiplier};
}

// ---- touches ---------------------------------------------------------------------------

bool InputManager::SteeringKeyPressed() {
    for (const SteeringKeys& k : kSteering)
        if (Input::GetKeyDown(k.arrow) || Input::GetKeyDown(k.letter)) return true;
    return false;
}

void InputManager::TouchDown() {
    if (KeySteer) {
        FingerIgnored = true;
        return;
    }
    FingerIgnored = false;
    Touched = true;
    Dragtimer = 0;
    OnDrag.Raise(true);
    const Vec3 p = Pointer();
    if (Pad) Pad->SetPosition(p);
    DragStartPosition = p;
}

void InputManager::ForceTouchDown() {
    ForceTouch = true;
    TouchDown();
}

void InputManager::TouchUp() {
    // FingerIgnored outlives KeySteer: if the keys are let go first, the finger's later lift must
    // still not raise OnDrag(false) for a touch it did not begin.
    if (KeySteer || FingerIgnored) {  // the finger never owned this touch
        FingerIgnored = false;
        return;
    }
    const Vec3 p = Pointer();
    if (!StartDrag) {
        // A quick slide that ends before a drag began still turns the player: a flick.
        const Vec2 d = ToShortSide(p - DragStartPosition);
        // Both sides are squared travel. With DragMinDelta 0.003 the bound is 0.0009, or 3 % of
        // the shorter side, against about 5.5 % for a drag.
        if (d.SqrMagnitude() >= 0.3f * DragMinDelta && !Drag.Empty())
            Drag.Raise(FlatDirection(ToShortSide(p - PadPosition())), 1.5f);
    }
    OnDrag.Raise(false);
    if (HasTrigeredHoldInput) {
        HasTrigeredHoldInput = false;
        OnHold.Raise(false);
    }
    if (Pad) Pad->Reset();
    Touched = false;
    StartDrag = false;
}

void InputManager::ResetInput() {
    Touched = false;
    StartDrag = false;
    KeySteer = false;  // keys still held begin a new touch next frame
    if (Pad) Pad->Reset();
}

// ---- every frame -----------------------------------------------------------------------

void InputManager::Update() {
    // Handled before SteerByKeys, so keys already held can take over in the very frame the forced
    // touch ends.
    if (ForceTouch && Input::GetMouseButtonUp(0)) {
        ForceTouch = false;
        TouchUp();
    }
    SteerByKeys();
    if (!Touched) return;
    if (!StartDrag) {
        PreDrag();
        if (!StartDrag) return;
    }
    DragStep();
}

void InputManager::SteerByKeys() {
    Vec2 v;
    // Kept apart from v, since opposite keys sum to zero while still being held.
    bool held = false;
    for (const SteeringKeys& k : kSteering)
        if (Input::GetKey(k.arrow) || Input::GetKey(k.letter)) {
            v += k.direction;
            held = true;
        }
    if (!KeySteer) {
        if (!held || Touched) return;
        KeySteer = true;
        OnDrag.Raise(true);
    } else if (!held) {
        KeySteer = false;
        OnDrag.Raise(false);
        return;
    }
    // Reached in the frame the keys take over too, so OnDrag(true) and the first Drag go out
    // together. Up and right sum to (1, 1) and leave as about (0.71, 0, 0.71), no longer than the
    // vector of one key.
    if (!Drag.Empty()) Drag.Raise(FlatDirection(v), 1.0f);
}

void InputManager::PreDrag() {
    Dragtimer = Mathf::Clamp(Dragtimer + Time::DeltaTime(), 0.0f, HoldInputTimeLimit);
    // The clamp lands exactly on the limit, which is why == works: 0.99 + 0.02 with a limit of 1
    // becomes 1. A limit of 0 reports the hold on the touch's first frame here.
    if (Dragtimer == HoldInputTimeLimit && !HasTrigeredHoldInput) {
        HasTrigeredHoldInput = true;
        OnHold.Raise(true);
    }
    const Vec2 d = ToShortSide(Pointer() - DragStartPosition);
    if (d.SqrMagnitude() < DragMinDelta) return;
    StartDrag = true;
    // Sent even when no hold was reported: listeners only need to know none is running.
    OnHold.Raise(false);
    HasTrigeredHoldInput = false;
}

void InputManager::DragStep() {
    const Vec3 p = Pointer();
    // The pad may trail the pointer in this call, so it comes before PadPosition is read and the
    // direction is taken from the pad's new place.
    if (Pad) Pad->SetHandlePosition(p);
    const Vec2 v = ToShortSide(p - PadPosition());
    const Vec3 direction = FlatDirection(v);
    float magnitude = 1.0f;
    // A range of 0, as with no pad, gives full magnitude instead of a division by zero.
    if (DistanceSensitive)
        magnitude = HandleRange > 0 ? Mathf::Clamp(v.SqrMagnitude() / HandleRange, 0.0f, 1.0f) : 1.0f;
    if (!Drag.Empty()) Drag.Raise(direction, magnitude);
}
