#pragma once
// How a sound event means its clip to be played. Kept for sound data written with it;
// the sound player decides by channel instead (music loops, effects are one-shots).
#include "platform/data/Enum.h"

// Global scope for the same reason as ClipType.
COFFEE_ENUM(PlayType, loop, oneShot)

namespace SharedUI {
using ::PlayType;
}  // namespace SharedUI
