#pragma once
// A factory's output as a tutorial step: "take the cups". It begins at once and is done
// when an item is taken from it while the step runs.
//
//   {"type": "ItemSpawner_Factory", ...the ItemSpawner_grid fields...,
//    "StandPoint": {"ref": "machine_output_stand"}, "StandSize": [2, 1.6]}
#include "stations/ItemSpawner_grid.h"
#include "tutorial/ITutorialTarget.h"

class ItemSpawner_Factory : public ItemSpawner_grid, public ITutorialTarget {
    COFFEE_COMPONENT(ItemSpawner_Factory, ItemSpawner_grid)

    Ref<Transform> StandPoint;  ///< where the player stands to pick up; the marker goes there
    Vec2 StandSize;             ///< the marker's width and depth, metres

    // ---- ITutorialTarget
    Vec3 BasePoint() const override;
    Vec2 PointerAreaSize() const override { return StandSize; }
    void OnTutorialTargeted() override { OnTutorialStart.Raise(); }
    void TutorialPrepare() override {}

    void ItemPicked(Item* item) override;
};
