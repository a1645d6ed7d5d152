#pragma once
// What the player is doing with pointer, fingers and keys, as seen by the game this frame.
//
// Backends post raw events at any time (Post); BeginFrame, called by the loop once per
// frame before the game runs, turns everything gathered since the previous frame into this
// frame's state, so every reader in a frame sees the same thing. Main thread only.
//
// Positions are pixels with the origin at the bottom-left corner of the window. The pointer
// is mouse button 0; the first finger to touch a screen with no finger on it drives the
// pointer as well, so code written for the mouse works with a finger.
#include "platform/core/Math.h"
#include "platform/input/InputEvent.h"
#include "platform/input/InputTypes.h"

#include <memory>
#include <vector>

class IInputBackend;
class IInputTap;

class Input {
public:
    // ---- This frame's state ----
    static Vec2 MousePosition();                 ///< pixels, bottom-left origin
    static bool GetMouseButton(int button);      ///< held; only button 0 exists
    static bool GetMouseButtonDown(int button);  ///< went down since the previous frame
    static bool GetMouseButtonUp(int button);    ///< went up since the previous frame

    static int TouchCount();
    static const std::vector<Touch>& Touches();  ///< in the order the fingers went down
    static Touch GetTouch(int index);            ///< 0 <= index < TouchCount()

    static bool GetKey(Key key);      ///< held
    static bool GetKeyDown(Key key);  ///< went down since the previous frame
    static bool GetKeyUp(Key key);    ///< went up since the previous frame

    static int ScreenWidth();   ///< pixels, > 0
    static int ScreenHeight();  ///< pixels, > 0
    static bool HasFocus();
    static int FrameCount();    ///< BeginFrame calls since the last Reset

    // ---- The loop's side ----
    static void BeginFrame();
    /// Focus changes (true = gained) in the order they happened since the last call.
    static std::vector<bool> TakeFocusChanges();
    /// Stays true once a quit was asked for, until Reset.
    static bool QuitRequested();
    /// The window's size at start-up; later changes arrive as Resize events.
    static void SetScreenSize(int width, int height);

    // ---- The backends' side ----
    /// Pointer, touch and key events count from the next BeginFrame on. Focus, quit and
    /// resize take effect at once, so the loop can react before the next frame and later
    /// events can be translated with the new window size.
    static void Post(const InputEvent& event);
    /// Asked to pump at every BeginFrame; an empty pointer removes it.
    static void SetBackend(std::shared_ptr<IInputBackend> backend);
    /// Sees every event Post is given before Input does, and may keep it out (see
    /// IInputTap); an empty pointer removes it. A new backend leaves the tap in place.
    static void SetTap(std::shared_ptr<IInputTap> tap);
    /// Post for the tap itself: the event goes in without being shown to the tap.
    static void PostPastTap(const InputEvent& event);
    /// Forgets all state, pending events, the backend and the tap (between tests, scenes of
    /// a tool).
    static void Reset();

    /// The window size the runners open with unless told otherwise (portrait).
    static constexpr int kDefaultWidth = 540;
    static constexpr int kDefaultHeight = 960;
};

// Why events are applied at BeginFrame and not when they arrive: a press and a release
// that both land between two frames must still show as GetMouseButtonDown and
// GetMouseButtonUp in the same frame, and the game must not see the pointer jump halfway
// through its Update. A finger that goes down and up between two frames is shown as Began
// in one frame and Ended in the next, so no reader misses either phase.
//
// Losing focus releases whatever is held (pointer up, keys up, touches canceled): the
// releases that happen while another window has focus never reach us, and a drag must not
// stay stuck on when the player comes back.
