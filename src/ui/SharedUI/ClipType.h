#pragma once
// Which channel of the sound player a clip goes to.
#include "platform/data/Enum.h"

// Declared at global scope: the data layer's table of value names (EnumInfo) can only be
// filled in there. SharedUI code names it SharedUI::ClipType.
COFFEE_ENUM(ClipType, music, sfx)

namespace SharedUI {
using ::ClipType;
}  // namespace SharedUI
