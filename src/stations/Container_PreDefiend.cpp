/*
 * Hands out placed slots by moving positions between two lists. SetMaxAmount fills FreeSpaces from
 * CupPlaces, Getpos moves the front one to the end of UsedSpaces, and GetItem sends it back to the
 * end of the queue. The pairing of items and slots rests on order alone, so Getpos and GetItem
 * must keep treating UsedSpaces as a stack.
 */
#include "stations/Container_PreDefiend.h"

#include "platform/core/Log.h"
#include "platform/data/Reflection.h"

REGISTER_COMPONENT(Container_PreDefiend)
void Container_PreDefiend::Reflect(TypeBuilder<Container_PreDefiend>& t) {
    t.Field("DefaultMax", &Container_PreDefiend::DefaultMax).Field("CupPlaces", &Container_PreDefiend::CupPlaces);
    t.Validate([](Container_PreDefiend& c, ReadContext& ctx) {
        const std::string who = "'" + c.Name() + "' (" + c.GetTypeInfo().name + "): ";
        if (c.DefaultMax < 0)
            ctx.Problem(who + "DefaultMax must be 0 or more, is " + std::to_string(c.DefaultMax));
        // Each index below DefaultMax is looked up in CupPlaces when the capacity is set.
        if (c.DefaultMax > int(c.CupPlaces.size()))
            ctx.Problem(who + "CupPlaces needs " + std::to_string(c.DefaultMax) + " entries (DefaultMax " +
                        std::to_string(c.DefaultMax) + "), has " + std::to_string(c.CupPlaces.size()));
        for (size_t i = 0; i < c.CupPlaces.size(); ++i)
            if (!c.CupPlaces[i]) ctx.Problem(who + "CupPlaces[" + std::to_string(i) + "] links no object");
    });
}

void Container_PreDefiend::Awake() {
    Container::Awake();
    // Emptied before SetMaxAmount, which only appends.
    FreeSpaces.clear();
    UsedSpaces.clear();
    SetMaxAmount(DefaultMax);
}

Vec3 Container_PreDefiend::Getpos() {
    if (FreeSpaces.empty()) {
        Log::Error("'" + gameObject()->Path() + "' (" + GetTypeInfo().name + "): no free slot; the item goes to the origin");
        // UsedSpaces stays untouched, so an item sent here owns no slot, and taking it out again
        // frees none.
        return Vec3::Zero();
    }
    Vec3 slot = FreeSpaces.front();
    FreeSpaces.pop_front();
    UsedSpaces.push_back(slot);
    return slot;
}

Item* Container_PreDefiend::GetItem() {
    Item* item = PopItem();
    // Items and slots are handed out together, so the top item sits in the last slot given
    // (a slot given to an item that was never made goes with it).
    while (UsedSpaces.size() > ContainedItems.size()) {
        // With 3 slots used and 3 items held, the pop leaves 2 items, so one slot is returned.
        FreeSpace(UsedSpaces.back());
        UsedSpaces.pop_back();
    }
    UpdateUI();
    return item;
}

void Container_PreDefiend::FreeSpace(Vec3 position) { FreeSpaces.push_back(position); }

void Container_PreDefiend::SetMaxAmount(int Amount) {
    // Raising the capacity from 4 to 6 appends places 4 and 5. MaxAmount must keep the old
    // capacity until the loop ends, or slots would be skipped or queued twice.
    for (int i = MaxAmount; i < Amount; ++i) {
        Transform* place = i < int(CupPlaces.size()) ? CupPlaces[size_t(i)].Get() : nullptr;
        if (!place) {
            Log::Error("'" + gameObject()->Path() + "' (" + GetTypeInfo().name + "): capacity " + std::to_string(Amount) +
                       " needs CupPlaces[" + std::to_string(i) + "], which is missing; that slot is left out");
            continue;
        }
        FreeSpaces.push_back(place->LocalPosition());
    }
    MaxAmount = Amount;
    UpdateUI();
}

void Container_PreDefiend::UpdateUI() {
    // A capacity of 6 with 4 free slots reads "2/6".
    SetCounterText(std::to_string(MaxAmount - int(FreeSpaces.size())) + "/" + std::to_string(MaxAmount));
}
