#pragma once
// The HUD strip of what the player carries: one tab per item type the player ever held,
// showing the current count (0 included; tabs never go away). A new tab moves to the
// child index of its type's number (Bean_red 0 .. Cash 3), so when the types show up in
// order, or the strip keeps placeholders, they line up in item-type order.
//
//   {"type": "Inventory", "TabsPref": {"template": "Inventory_Tab"}}
#include <map>

#include "items/ItemType.h"
#include "platform/core/Behaviour.h"

class Resource_Tab;

class Inventory : public Behaviour {
    COFFEE_COMPONENT(Inventory, Behaviour)

    static inline Ref<Inventory> Instance;        ///< declared for callers; nothing sets it
    Ref<Resource_Tab> TabsPref;                   ///< template of the tabs
    std::map<ItemType, Ref<Resource_Tab>> Tabs;   ///< the tab of each type seen so far

    // Listener of the player's inventory event: `Count` is the type's new count.
    void UpdateInventory(ItemType Type, int Count);

    // Follows the player when there is one.
    void Start() override;
};
