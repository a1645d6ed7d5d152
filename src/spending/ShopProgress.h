#pragma once
// Drives the level ring (LevelProgress_Circle) from the shop's cash areas: the ring shows
// this level and the next, and fills with the share of the listed areas paid off. It
// recounts only when an area closes.
//
//   {"type": "ShopProgress", "Areas": [{"ref": "machine_area"}, {"ref": "table_area"}]}
//
// The ring is the one that survives level changes (LevelProgress_Circle::instance), not a
// link: a level's own copy of it removes itself.
#include <vector>

#include "platform/core/Behaviour.h"

class CashArea;

class ShopProgress : public Behaviour {
    COFFEE_COMPONENT(ShopProgress, Behaviour)

    std::vector<Ref<CashArea>> Areas;  ///< the areas that make the level, at least one

    /// Areas of the list that are paid off.
    int ClosedCount() const;
    /// Share of the listed areas paid off, 0..1.
    float Share() const;

    void Start() override;
    void Update() override;

private:
    int shown_ = -1;  // closed count the ring was last given
};
