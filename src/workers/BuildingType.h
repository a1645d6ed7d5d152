#pragma once
// The buildings workers find through the building registry (BuildingTag). Value names appear
// in level data, so they are never renamed or reordered.
#include "platform/data/Enum.h"

COFFEE_ENUM(BuildingType, DriveThrough, Factory_1, Factory_2)
