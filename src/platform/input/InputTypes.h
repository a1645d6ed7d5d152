#pragma once
// Plain values the game reads from Input: keys it asks about and the touches of a frame.
#include "platform/core/Math.h"

#include <string_view>

// The few keys a game of ours asks about. Digits are the main-row number keys; Up, Down,
// Left and Right are the arrow keys.
enum class Key {
    None,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    Space,
    Escape,
    Return,
    Up,
    Down,
    Left,
    Right,
    Count
};

// "A", "Alpha3", "Space"...; "None" for values outside the enum.
std::string_view KeyName(Key key);

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;        ///< small id, stable while the finger is down; >= 0
    Vec2 position;           ///< pixels, origin at the bottom-left of the window
    Vec2 deltaPosition;      ///< pixels moved since the previous frame (zero when it began)
    TouchPhase phase = TouchPhase::Began;
};
