#pragma once
// A number of items of one kind: a spend area's price, a customer's order, part of an
// upgrade cost.
#include <cstdint>

#include "items/ItemType.h"
#include "platform/data/Reflection.h"

struct RequiredItem {
    ItemType Type = ItemType::Bean_red;
    int32_t Count = 0;  ///< how many; prices and orders use >= 1

    static void Reflect(RecordBuilder<RequiredItem>& r) {
        r.Field("Type", &RequiredItem::Type);
        r.Field("Count", &RequiredItem::Count);
    }
};
