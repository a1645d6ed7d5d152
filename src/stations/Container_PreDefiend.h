#pragma once
// A container whose slots are placed points (CupPlaces), taken oldest-free first. A slot
// is taken when an item is sent to it and comes free again when that item is taken out
// (the top item, the last one in), so the shelf keeps taking cups for as long as it is used.
#include <vector>

#include "stations/Container.h"
#include "platform/core/RingQueue.h"

class Container_PreDefiend : public Container {
    COFFEE_COMPONENT(Container_PreDefiend, Container)

    int DefaultMax = 0;                      ///< capacity set when created, 0 .. CupPlaces size
    std::vector<Ref<Transform>> CupPlaces;   ///< slot nodes; their local positions are the slots
    RingQueue<Vec3> FreeSpaces;             ///< free slot positions, oldest first
    std::vector<Vec3> UsedSpaces;            ///< the slots given out, in order: the top item's is back()

    bool HasSpace() const override { return !FreeSpaces.empty(); }
    // Takes the oldest free slot.
    Vec3 Getpos() override;
    // Takes out the top item and frees its slot.
    Item* GetItem() override;
    using Container::GetItem;
    void FreeSpace(Vec3 position);
    // Adds the slots from the current capacity up to Amount - 1; lowering removes none.
    void SetMaxAmount(int Amount) override;
    // Only the label text (used slots / capacity); nothing is shown or hidden.
    void UpdateUI() override;

    void Awake() override;

protected:
    bool HasFreePosition() const override { return !FreeSpaces.empty(); }
};
