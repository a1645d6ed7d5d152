#pragma once
// The two kinds of paying customers. Value names may appear in level data, so they are never
// renamed or reordered.
#include "platform/data/Enum.h"

COFFEE_ENUM(CustomerType, Person, DriveThrough)
