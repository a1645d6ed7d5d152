#pragma once
// Which channel of the sound player a clip goes to.
#include "platform/data/Enum.h"

// Declared at global scope because the enum tables of the data layer can only be
// specialised there; SharedUI code names it SharedUI::ClipType.
COFFEE_ENUM(ClipType, music, sfx)

namespace SharedUI {
using ::ClipType;
}  // namespace SharedUI
