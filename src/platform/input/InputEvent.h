#pragma once
// One raw happening from a backend (SDL, the script of a test or of the automatic player).
// Input gathers them between frames and turns them into the state of the next frame.
#include "platform/core/Math.h"
#include "platform/input/InputTypes.h"

enum class InputEventType {
    PointerDown,
    PointerMove,
    PointerUp,
    TouchBegin,
    TouchMove,
    TouchEnd,
    TouchCancel,
    KeyDown,
    KeyUp,
    Focus,
    Quit,
    Resize,
};

struct InputEvent {
    InputEventType type = InputEventType::PointerMove;
    Vec2 position;          ///< pixels, origin bottom-left (pointer and touch events)
    int fingerId = 0;       ///< touch events, >= 0
    Key key = Key::None;    ///< key events
    bool focused = false;   ///< Focus: true when the window gained focus
    int width = 0;          ///< Resize: pixels, > 0
    int height = 0;         ///< Resize: pixels, > 0

    static InputEvent Pointer(InputEventType type, Vec2 position) {
        InputEvent e;
        e.type = type;
        e.position = position;
        return e;
    }
    static InputEvent Finger(InputEventType type, int fingerId, Vec2 position) {
        InputEvent e = Pointer(type, position);
        e.fingerId = fingerId;
        return e;
    }
    static InputEvent KeyEvent(InputEventType type, Key key) {
        InputEvent e;
        e.type = type;
        e.key = key;
        return e;
    }
    static InputEvent FocusEvent(bool focused) {
        InputEvent e;
        e.type = InputEventType::Focus;
        e.focused = focused;
        return e;
    }
    static InputEvent QuitEvent() {
        InputEvent e;
        e.type = InputEventType::Quit;
        return e;
    }
    static InputEvent ResizeEvent(int width, int height) {
        InputEvent e;
        e.type = InputEventType::Resize;
        e.width = width;
        e.height = height;
        return e;
    }
};
