#pragma once
// Items let go of onto the floor (thrown out by a machine, knocked off a tree) that nobody
// has taken yet, for the one that let them go to count. An item leaves the count when its
// owner hears it was picked (Remove) or when it goes back to its pool (an item switched off
// no longer counts, and its entry goes at the next Add).
#include <algorithm>
#include <cstddef>
#include <vector>

#include "items/Item.h"

class LyingItems {
public:
    /// Room for `n` entries, so counting that many takes nothing from the heap.
    void Reserve(size_t n) {
        if (items_.capacity() < n) items_.reserve(n);
    }
    void Add(Item* item) {
        std::erase_if(items_, [&](const Ref<Item>& r) { return !r || !r->gameObject()->ActiveSelf() || r.Get() == item; });
        items_.push_back(Ref<Item>(item));
    }
    void Remove(const Item* item) {
        std::erase_if(items_, [&](const Ref<Item>& r) { return r.Get() == item; });
    }
    int Count() const {
        int n = 0;
        for (const Ref<Item>& item : items_)
            if (item && item->gameObject()->ActiveSelf()) ++n;
        return n;
    }

private:
    std::vector<Ref<Item>> items_;
};
