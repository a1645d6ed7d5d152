#pragma once
// Where a carrier holds an item: beans stack on the back, cups in the hands. A carrier
// keeps one stack layout per value.
#include "platform/data/Enum.h"

COFFEE_ENUM(ItemCarryType, Back, Hand)
