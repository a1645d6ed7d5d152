/*
 * Gives each Object a slot in one static table and lets Resolve turn a Handle back into a pointer
 * only while the slot's generation still matches. Slots freed by the destructor are handed out
 * again by later constructors, last freed first.
 */
#include "platform/core/Object.h"

#include <vector>

namespace {
struct Slot {
    Object* ptr = nullptr;
    uint32_t gen = 1;
};
struct Table {
    std::vector<Slot> slots{Slot{}};  // slot 0 stays empty so a zero Handle never resolves
    std::vector<uint32_t> freeList;
    size_t live = 0;
};
Table& Objects() {
    static Table t;
    return t;
}
}  // namespace

Object::Object() {
    Table& t = Objects();
    uint32_t index;
    if (!t.freeList.empty()) {
        index = t.freeList.back();
        t.freeList.pop_back();
    } else {
        index = uint32_t(t.slots.size());
        t.slots.push_back({});
    }
    t.slots[index].ptr = this;
    handle_ = {index, t.slots[index].gen};
    ++t.live;
}

Object::~Object() {
    Table& t = Objects();
    Slot& s = t.slots[handle_.index];
    s.ptr = nullptr;
    // Outdates old handles before reuse: {5, 1} no longer matches slot 5 at generation 2.
    ++s.gen;
    t.freeList.push_back(handle_.index);
    --t.live;
}

Object* Object::Resolve(Handle h) {
    Table& t = Objects();
    if (h.index == 0 || h.index >= t.slots.size()) return nullptr;
    const Slot& s = t.slots[h.index];
    return s.gen == h.gen ? s.ptr : nullptr;
}

size_t Object::LiveCount() { return Objects().live; }
