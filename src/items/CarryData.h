#pragma once
// A carrier's stack layout for one carry slot. It sits on a child node of the carrier,
// and that node is the parent of the items it holds: GetPos gives each item's local
// position there by its index in the slot's pick order.
#include <cstdint>
#include <vector>

#include "items/ItemCarryType.h"
#include "platform/core/Behaviour.h"

class CarryData : public Behaviour {
    COFFEE_COMPONENT(CarryData, Behaviour)

    ItemCarryType CarryType = ItemCarryType::Back;  ///< the slot it serves
    bool Sort = false;                              ///< re-pack positions after an item is taken out
    std::vector<int32_t> CapacityLevels;            ///< items the slot holds at each level; >= 0 each
    int32_t capacity = 0;                           ///< current capacity; 0 until a level is set (SetCapacityLevel only)

    // Local position, in this node, of the item at `index` (0 = first picked).
    virtual Vec3 GetPos(int index) const = 0;
    // Once, when the carrier is initiated.
    virtual void Init() {}
    // The slot now holds `CurrentCount` items (flying ones included).
    virtual void UpdateGraphics(int CurrentCount) { (void)CurrentCount; }

    // capacity = CapacityLevels[Level]; a level outside the array logs an error and
    // leaves the capacity as it was.
    void SetCapacityLevel(int Level);
};
