#pragma once
// A list of item counts for designers' notes in level data; the game itself never reads it.
#include <vector>

#include "items/RequiredItem.h"

struct ItemList {
    std::vector<RequiredItem> Items;

    static void Reflect(RecordBuilder<ItemList>& r) { r.Field("Items", &ItemList::Items); }
};
