#pragma once
// The four kinds of movable things. Value names appear in preference keys, so they are
// never renamed or reordered.
#include "platform/data/Enum.h"

COFFEE_ENUM(ItemType, Bean_red, Bean_brown, Cup, Cash)
