#pragma once
#include "platform/data/Enum.h"

// Which save event, if any, a spend area writes its state with.
COFFEE_ENUM(SaveMode, None, Temporary, Permanant)
