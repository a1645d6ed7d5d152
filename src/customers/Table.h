#pragma once
// A table: a group of seats bought together through a cash area, and the running total of
// what its seated customers still wait for, shown on its order panel.
//
//   {"type": "Table", "AllSeats": [{"ref": "seat1"}, {"ref": "seat2"}],
//    "OrdersUI": {"ref": "table1_orders"}, "Anim": {"ref": "table1_clip"},
//    "UnlockPS": {"ref": "table1_burst"}}
//
// The table's object starts inactive ("active": false): its seats register with the customer
// manager when they first become active, which must wait until the table is bought.
#include <map>
#include <vector>

#include "items/RequiredItem.h"
#include "platform/core/Behaviour.h"
#include "spending/ISpendable.h"

class ClipPlayer;
class CustomerPoint;
class ParticleEffect;
class TableOrder;

class Table : public Behaviour, public ISpendable {
    COFFEE_COMPONENT(Table, Behaviour)

    std::vector<Ref<CustomerPoint>> AllSeats;  ///< the seats, in the order they pop in
    std::map<ItemType, int> CustomerDicts;     ///< items still owed to the seated customers, per kind
    Ref<TableOrder> OrdersUI;                  ///< the order panel
    Ref<ClipPlayer> Anim;                      ///< the table's appearance clip
    Ref<ParticleEffect> UnlockPS;              ///< played when bought

    // ISpendable: shown or hidden by its cash area; bought in play with its effects.
    void Unlock(bool Active) override;
    void JustUnlocked() override;
    void Upgrade(bool) override {}

    // A customer sat down with this order.
    void AddItems(const std::vector<RequiredItem>& order);
    // One item of `type` was delivered to a seated customer.
    void RemoveItem(ItemType type);
    // A customer left with `owed` still undelivered: it no longer counts.
    void TakeBack(const std::map<ItemType, int>& owed);

private:
    void Show();
};
