#pragma once
// A moving character that carries stacks of items: the base of the player and of the
// workers. Items are kept per carry slot in pick order (CarriedItems, flights included:
// that is what capacity counts) and per type once they have arrived (Items: what can be
// handed out).
//
// Areas take items from a carrier through the deplete handshake (IItemContainer.h): they
// register their start/stop operation when the carrier walks in, and the carrier calls
// them all with CallDepleteCallBack(true / false) when it stands still / moves again.
#include <map>
#include <set>
#include <vector>

#include "frame/PooledBehaviour.h"
#include "items/CarryData.h"
#include "items/IItemContainer.h"
#include "items/Item.h"

class Carrier : public PooledBehaviour, public IItemContainer {
    COFFEE_COMPONENT(Carrier, PooledBehaviour)

    std::vector<Ref<CarryData>> RawCarryDatas;                     ///< the stack layouts as placed (child nodes)
    std::map<ItemType, std::vector<Ref<Item>>> Items;              ///< arrived items per type, top = back(); all four types
    std::map<ItemCarryType, std::vector<Ref<Item>>> CarriedItems;  ///< items per slot in pick order, flights included
    std::map<ItemCarryType, Ref<CarryData>> CarryDatas;            ///< the layout used for each slot
    std::vector<DepleteCallBack> DepletesList;                     ///< registered area operations, called in order
    bool Deplete = false;                                          ///< backing value of Isdepleting
    static constexpr size_t kAreasAtOnce = 8;  ///< DepletesList's room: areas a carrier stands in at once

    // Builds the per-slot layouts (the first one per carry type wins; later ones are never
    // initialised or used) and the empty stacks and lists. Runs once per object: the pool
    // calls it on its copies, a placed carrier (the player) when it sets itself up.
    void ObjectInitiated() override;

    Vec3 BasePos() const override;
    int ItemCount(ItemType Type) const override;
    bool HasItemType(ItemType Type) const override;
    bool Isdepleting() const override { return Deplete; }
    void SetIsdepleting(bool value) override { Deplete = value; }
    void AddForDepleteCallBack(const DepleteCallBack& callback, bool Priority) override;
    void RemoveFromDepleteCallBack(const DepleteCallBack& callback) override;
    bool AutoDeplete() const override = 0;
    bool IsPlayer() const override = 0;

    virtual bool HasStoreSpace(ItemCarryType CarryType);
    // The local position, in the slot's layout node, where the next item goes.
    virtual Vec3 GetStorePos(ItemCarryType CarryType);
    // Takes `item` if its slot has room: it flies to the slot's next position and counts
    // against capacity at once. False (item untouched) without room.
    virtual bool PickItem(Item* item);
    // Arrival callback of a picked item's flight.
    virtual void ItemArrive(Item* item);
    Item* GetItem(ItemType Type) override;
    // Amount items, each from GetItem(Type) (a subclass overriding that one keeps this
    // overload visible with `using Carrier::GetItem;`).
    std::vector<Item*> GetItem(ItemType Type, int Amount);
    void OnTriggerEnter(Collider* other) override;

    bool HasItem(ItemType Type) const;
    // Whether the slot holds anything, flights included.
    bool HasCarryType(ItemCarryType CarryType) const;
    void SetCapacityLevel(ItemCarryType CarryType, int Level);
    // Returns every arrived item of the type to its pool.
    void ForceEmptyItemType(ItemType Type);
    // With the layout's Sort set, moves every item of the slot to its index's position at once.
    void SortItems(ItemCarryType CarryType);
    // Calls every registered area with (this, Deplete), in list order. Walked by index with
    // the length read again at every step: an area that removes itself during the call
    // shifts the rest down, so the next one waits for the following call.
    void CallDepleteCallBack(bool Deplete);

    // The slot's layout, or nullptr (with one error line per slot and carrier) when the
    // carrier has none for it.
    CarryData* LayoutFor(ItemCarryType CarryType);
    // Whether RawCarryDatas holds a layout for the carry type; for subclasses' level checks,
    // before the carrier is initiated.
    bool HasLayout(ItemCarryType CarryType) const;

protected:
    virtual void SetAutoDeplete(bool value) = 0;

private:
    std::set<ItemCarryType> reportedMissing_;  // slots whose missing layout was already logged
};
