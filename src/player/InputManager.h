#pragma once
// One finger steers the game. The manager turns the pointer into three events:
//
//   OnDrag(true / false)       a touch begins / ends
//   Drag(direction, magnitude) once per frame while the finger drags; direction is
//                              horizontal (screen x -> world x, screen y -> world z), unit
//                              length or zero; magnitude is 1 unless DistanceSensitive
//   OnHold(true / false)       the finger stayed put for HoldInputTimeLimit / that hold ended
//
// Subscribe when your object starts (the manager clears its events when it is created):
//   InputManager::Instance->OnDrag.Add(this, &PlayerController::OnTouch);  // void OnTouch(bool)
//   InputManager::Instance->Drag.Add(this, &PlayerController::Move);       // void Move(Vec3, float)
//
// The touch surface of the HUD (a full-screen PointerEvents with an invisible Image) binds
// its "pointerDown" to "TouchDown" and its "pointerUp" to "TouchUp":
//
//   {"type": "InputManager", "HoldInputTimeLimit": 1, "DragMinDelta": 0.003,
//    "DistanceSensitive": false}
//
// with the JoyPad somewhere below the manager's object. On a phone a DragMinDelta between
// 0.002 and 0.005 feels right: the drag starts after 4.5 % to 7 % of the shorter screen side
// (squared travel), so a tap stays a tap and a slide starts running at once.
//
// On a desktop the arrow keys and W A S D are a stick held all the way over: the first key
// down is a touch beginning (OnDrag(true)), every frame while keys are held brings a Drag
// toward them at magnitude 1 (up is screen up, so world +z; two keys make a diagonal;
// opposite keys cancel to a zero direction, as a finger resting on the pad's centre), and
// letting go of the last is the touch ending (OnDrag(false)), which is standing still.
// Whoever begins a touch owns it until it ends: keys pressed while a finger steers wait until
// it lifts (and then steer if still held), a finger put down while keys steer is not heard
// until it lifts. The pad stays where it is while keys steer.
#include "platform/core/Behaviour.h"
#include "platform/core/Event.h"
#include "platform/core/Math.h"

class JoyPad;

class InputManager : public Behaviour {
    COFFEE_COMPONENT(InputManager, Behaviour)

    /// The manager of the scene, set when it is created.
    static inline Ref<InputManager> Instance;

    float HoldInputTimeLimit = 1.0f;  ///< seconds of pressing before a hold is reported, >= 0
    /// Squared pointer travel, in units of the shorter screen side, at which a drag begins;
    /// >= 0. The default asks for a whole side: levels set something far smaller.
    float DragMinDelta = 1.0f;
    /// Drag magnitude grows with the pointer's distance from the pad (a squared ratio,
    /// 1 at the pad's range); otherwise it is always 1.
    bool DistanceSensitive = false;

    Event<bool> OnDrag;
    Event<Vec3, float> Drag;
    Event<bool> OnHold;

    Ref<JoyPad> Pad;                  ///< found below the manager when it is created
    bool Touched = false;             ///< a touch is in progress
    bool StartDrag = false;           ///< the touch has passed the drag threshold
    float Dragtimer = 0;              ///< seconds since the touch began, 0..HoldInputTimeLimit
    Vec3 DragStartPosition;           ///< pixels, pointer at touch-down (z = 0)
    float ScreenMultiplier = 1;       ///< pixels, the shorter screen side, > 0
    float HandleRange = 0;            ///< (pad range / screen width)², taken when the manager starts
    bool HasTrigeredHoldInput = false;  ///< OnHold(true) went out during this touch
    bool ForceTouch = false;          ///< this touch was begun by code; the pointer's release ends it
    bool KeySteer = false;            ///< the keys own the current touch
    bool FingerIgnored = false;       ///< a finger went down while the keys steered; its lift is not heard

    /// A key that steers (an arrow key, W, A, S or D) went down this frame.
    static bool SteeringKeyPressed();

    /// Bound to the touch surface's pointer-down and pointer-up.
    void TouchDown();
    void TouchUp();
    /// Begins a touch although the finger went down on another control (the tap that
    /// closes the start menu); the release of the primary pointer ends it.
    void ForceTouchDown();
    /// Ends the touch silently: no OnDrag(false), no OnHold(false).
    void ResetInput();
    /// A screen point in units of the shorter side, on the horizontal plane: (x, 0, y).
    Vec3 ConvertToViewport(Vec3 input) const;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    static Vec3 Pointer();
    // Screen pixels -> shorter-side units, x and y only.
    Vec2 ToShortSide(Vec3 pixels) const;
    Vec3 PadPosition() const;
    // The normalised (x, 0, y) direction of a screen vector; zero when it is too short.
    static Vec3 FlatDirection(Vec2 v);
    void PreDrag();
    void DragStep();
    // The keys' side of a touch: begins, steers and ends it.
    void SteerByKeys();
};
