#pragma once
// One seat at a table, or (DriveThrough set) the drive-through window's stopping point: where
// to go (SeatPos, whose turn is the seated customer's facing), which pile to pay onto and which
// table's order panel to count on. A seat offers itself to the customer manager the first time
// it becomes active, that is when its table is bought or restored as bought.
//
//   {"type": "CustomerPoint", "cashStack": {"ref": "seat1_pile"}, "TargetTable": {"ref": "table1"},
//    "SeatPos": {"ref": "seat1_pos"}, "DriveThrough": false}
//
// The seat's first child is its visible chair: PlayAnim shrinks it to nothing and the clip of
// the ClipPlayer on the seat's own object brings it back.
#include <vector>

#include "items/RequiredItem.h"
#include "platform/core/Behaviour.h"

class Animator;
class CashStack;
class Table;

class CustomerPoint : public Behaviour {
    COFFEE_COMPONENT(CustomerPoint, Behaviour)

    Ref<CashStack> cashStack;    ///< the pile the seated customer (or car) pays onto
    Ref<Table> TargetTable;      ///< the table of this seat; none for the window
    Ref<Transform> SeatPos;      ///< walking target; its world turn is the seated facing
    Ref<Transform> ParentPoint;  ///< level data; nothing reads it
    Ref<Animator> Anim;          ///< found on the seat or its children when it starts ("Hover")
    bool DriveThrough = false;   ///< the window point, not a seat

    // Shrinks the chair and lets it grow back after `delay` seconds ("Play").
    void PlayAnim(float delay);
    void Play();
    void Hover(bool active);
    void AddItem(const std::vector<RequiredItem>& order);
    void RemoveItem(ItemType type);

    void Start() override;
};
