#pragma once
// Turns the window's SDL events into Input events. The window runner polls SDL and hands
// every event here; this file is the only one in input/ that knows SDL.
union SDL_Event;

class SdlInput {
public:
    /// Posts what `event` means to Input (pointer, touches, keys, focus, quit, resize).
    /// Returns false for events that are not input, which the caller may handle itself.
    static bool HandleEvent(const SDL_Event& event);
    /// Forgets which SDL fingers map to which finger ids.
    static void Reset();
};

// Coordinates: SDL counts window pixels from the top-left, rows 0..h-1; the game counts
// from the bottom-left, so row r becomes y = h - 1 - r with h the window height Input
// knows at that moment (resize events update it before later events are translated).
// Finger positions arrive normalised to 0..1 and are scaled to 0..w-1 and 0..h-1 the same
// way, so a finger and the mouse on the same spot report the same position.
//
// SDL imitates the mouse with the first finger and vice versa (hints SDL_TOUCH_MOUSE_EVENTS,
// SDL_MOUSE_TOUCH_EVENTS). Input already lets the first finger drive the pointer, so the
// imitations are dropped here; otherwise one tap would press the pointer twice.
//
// SDL finger ids are arbitrary 64-bit numbers that differ per touch device; the game gets
// the smallest free id from 0 up, held while the finger is down.
