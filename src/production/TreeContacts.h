#pragma once
// The "Tree" volumes a carrier with a stick stands in (the player, a fruit worker): the stick
// swings from the first one touched until the last one is left.
#include <algorithm>
#include <vector>

#include "platform/core/Object.h"
#include "platform/physics/Collider.h"

class TreeContacts {
public:
    // Room for the volumes of a few neighbouring trees at once, so walking into one more
    // never grows the list in play.
    TreeContacts() { trees_.reserve(8); }
    // Counts `other` when it is a tree volume; true when it is the first one.
    bool Enter(Collider* other) {
        if (!other || !other->CompareTag("Tree")) return false;
        trees_.push_back(other);
        return trees_.size() == 1;
    }
    // Forgets `other` (or, for nullptr, every volume destroyed while inside); true when that
    // left none of several.
    bool Exit(Collider* other) {
        const size_t before = trees_.size();
        if (!other) {
            trees_.erase(std::remove_if(trees_.begin(), trees_.end(), [](const Ref<Collider>& c) { return !c; }),
                         trees_.end());
        } else {
            if (!other->CompareTag("Tree")) return false;
            auto it = std::find(trees_.begin(), trees_.end(), other);
            if (it == trees_.end()) return false;
            trees_.erase(it);
        }
        return before > 0 && trees_.empty();
    }
    int Count() const { return int(trees_.size()); }

private:
    std::vector<Ref<Collider>> trees_;
};
