/*
 * Translates SDL events into InputEvents and posts them to Input at once. HandleEvent picks a
 * helper by event type, and the helper filters, converts the position or key, and posts. The
 * finger map is the one piece of state kept between events; positions depend on the screen size
 * Input reports at that moment.
 */
#include "platform/input/SdlInput.h"

#include "platform/input/Input.h"

#if __has_include(<SDL.h>)
#include <SDL.h>
#else
#include <SDL2/SDL.h>
#endif

#include <map>
#include <set>
#include <utility>

namespace {

using SdlFinger = std::pair<SDL_TouchID, SDL_FingerID>;

// An entry lives from a finger's press to its lift, or to a Reset.
std::map<SdlFinger, int>& Fingers() {
    static std::map<SdlFinger, int> fingers;
    return fingers;
}

// Returns the id a finger already has; otherwise the smallest free one if `create` is set, or -1.
// With ids 0 and 2 taken, a new finger gets 1.
int FingerIdFor(SdlFinger f, bool create) {
    auto& fingers = Fingers();
    auto it = fingers.find(f);
    if (it != fingers.end()) return it->second;
    if (!create) return -1;
    std::set<int> used;
    for (const auto& [key, id] : fingers) used.insert(id);
    int id = 0;
    while (used.count(id)) ++id;
    fingers[f] = id;
    return id;
}

// At a height of 720, row 0 becomes y = 719 and row 719 becomes y = 0.
Vec2 FromWindowPixels(int x, int y) {
    return {float(x), float(Input::ScreenHeight() - 1 - y)};
}

// At a width of 1280, x = 1.0 becomes 1279, the last column, rather than 1280, which is outside
// the window.
Vec2 FromNormalised(float x, float y) {
    return {x * float(Input::ScreenWidth() - 1), (1.0f - y) * float(Input::ScreenHeight() - 1)};
}

Key KeyFor(SDL_Keycode code) {
    // Needs Key::A to Key::Z, and the digits below, to be declared in unbroken order, as SDL's own
    // codes for them are.
    if (code >= SDLK_a && code <= SDLK_z) return static_cast<Key>(int(Key::A) + (code - SDLK_a));
    if (code >= SDLK_0 && code <= SDLK_9) return static_cast<Key>(int(Key::Alpha0) + (code - SDLK_0));
    switch (code) {
        case SDLK_SPACE: return Key::Space;
        case SDLK_ESCAPE:
        case SDLK_AC_BACK: return Key::Escape;  // a phone's back button reads as Escape
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return Key::Return;
        case SDLK_UP: return Key::Up;
        case SDLK_DOWN: return Key::Down;
        case SDLK_LEFT: return Key::Left;
        case SDLK_RIGHT: return Key::Right;
        default: return Key::None;
    }
}

bool HandleMouseButton(const SDL_MouseButtonEvent& b) {
    // Dropped events still return true: they are input, so the caller should not handle them
    // itself.
    if (b.which == SDL_TOUCH_MOUSEID || b.button != SDL_BUTTON_LEFT) return true;
    auto type = b.type == SDL_MOUSEBUTTONDOWN ? InputEventType::PointerDown : InputEventType::PointerUp;
    Input::Post(InputEvent::Pointer(type, FromWindowPixels(b.x, b.y)));
    return true;
}

bool HandleFinger(const SDL_TouchFingerEvent& f) {
    if (f.touchId == SDL_MOUSE_TOUCHID) return true;
    SdlFinger key{f.touchId, f.fingerId};
    // Only a press may create an id, so a stray move or lift cannot claim one.
    int id = FingerIdFor(key, f.type == SDL_FINGERDOWN);
    if (id < 0) return true;  // moves or lifts of a finger that went down before a Reset
    InputEventType type = f.type == SDL_FINGERDOWN   ? InputEventType::TouchBegin
                          : f.type == SDL_FINGERUP   ? InputEventType::TouchEnd
                                                     : InputEventType::TouchMove;
    Input::Post(InputEvent::Finger(type, id, FromNormalised(f.x, f.y)));
    // Freed after the post, so the lift still carries the finger's id and the next press can reuse
    // it.
    if (type == InputEventType::TouchEnd) Fingers().erase(key);
    return true;
}

bool HandleKey(const SDL_KeyboardEvent& k) {
    Key key = KeyFor(k.keysym.sym);
    // A held key gives one KeyDown, because the system's repeats stop here.
    if (key == Key::None || k.repeat) return true;
    auto type = k.type == SDL_KEYDOWN ? InputEventType::KeyDown : InputEventType::KeyUp;
    Input::Post(InputEvent::KeyEvent(type, key));
    return true;
}

bool HandleWindow(const SDL_WindowEvent& w) {
    switch (w.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED: Input::Post(InputEvent::FocusEvent(true)); return true;
        case SDL_WINDOWEVENT_FOCUS_LOST: Input::Post(InputEvent::FocusEvent(false)); return true;
        // SDL sends this for size changes made by the program as well as by the user; data1 and
        // data2 are the new width and height.
        case SDL_WINDOWEVENT_SIZE_CHANGED: Input::Post(InputEvent::ResizeEvent(w.data1, w.data2)); return true;
        default: return false;
    }
}

}  // namespace

bool SdlInput::HandleEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: return HandleMouseButton(event.button);
        case SDL_MOUSEMOTION:
            if (event.motion.which != SDL_TOUCH_MOUSEID)
                Input::Post(InputEvent::Pointer(InputEventType::PointerMove,
                                                FromWindowPixels(event.motion.x, event.motion.y)));
            return true;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: return HandleFinger(event.tfinger);
        case SDL_KEYDOWN:
        case SDL_KEYUP: return HandleKey(event.key);
        case SDL_WINDOWEVENT: return HandleWindow(event.window);
        case SDL_QUIT:
        // A mobile system ending the app is passed on as an ordinary quit.
        case SDL_APP_TERMINATING: Input::Post(InputEvent::QuitEvent()); return true;
        default: return false;
    }
}

// Posts no TouchEnd for fingers still down; the next press gets id 0 again.
void SdlInput::Reset() { Fingers().clear(); }
