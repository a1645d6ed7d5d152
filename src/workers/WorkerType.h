#pragma once
// The kinds of worker the shop hires. The value indexes the station's WorkerPrefab and its
// name is part of a hire button's preference key ("Bought_Cashier0"), so values are never
// renamed or reordered.
#include "platform/data/Enum.h"

COFFEE_ENUM(WorkerType, Cashier, CoffeeShop, DriveThroughService, FruitBearer)
