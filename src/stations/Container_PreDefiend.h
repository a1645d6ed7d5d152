#pragma once
// A container whose slots are placed points (CupPlaces), taken oldest-free first. A slot
// is taken when an item is sent to it and comes back only through FreeSpace, which the
// game never calls: taking an item out does not free its place.
#include <deque>
#include <vector>

#include "stations/Container.h"

class Container_PreDefiend : public Container {
    COFFEE_COMPONENT(Container_PreDefiend, Container)

    int DefaultMax = 0;                      ///< capacity set when created, 0 .. CupPlaces size
    std::vector<Ref<Transform>> CupPlaces;   ///< slot nodes; their local positions are the slots
    std::deque<Vec3> FreeSpaces;             ///< free slot positions, oldest first

    bool HasSpace() const override { return !FreeSpaces.empty(); }
    // Takes the oldest free slot.
    Vec3 Getpos() override;
    void FreeSpace(Vec3 position);
    // Adds the slots from the current capacity up to Amount - 1; lowering removes none.
    void SetMaxAmount(int Amount) override;
    // Only the label text (used slots / capacity); nothing is shown or hidden.
    void UpdateUI() override;

    void Awake() override;

protected:
    bool HasFreePosition() const override { return !FreeSpaces.empty(); }
};
