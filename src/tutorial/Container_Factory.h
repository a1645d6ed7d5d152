#pragma once
// A factory's intake as a tutorial step: "put the beans in". It begins at once and is done
// when the first item lands in it after the step was targeted.
//
//   {"type": "Container_Factory", ...the Container_Grid fields...,
//    "StandPoint": {"ref": "machine_intake_stand"}, "TutorialSize": [2, 2]}
#include "stations/Container_Grid.h"
#include "tutorial/ITutorialTarget.h"

class Container_Factory : public Container_Grid, public ITutorialTarget {
    COFFEE_COMPONENT(Container_Factory, Container_Grid)

    Ref<Transform> StandPoint;  ///< where the player stands to unload; the marker goes there
    Vec2 TutorialSize;          ///< the marker's width and depth, metres
    bool HasTutorial = false;   ///< targeted, waiting for an item to land

    // ---- ITutorialTarget
    Vec3 BasePoint() const override;
    Vec2 PointerAreaSize() const override { return TutorialSize; }
    void OnTutorialTargeted() override;
    void TutorialPrepare() override {}

    // Items that landed before the step was targeted do not count.
    void onItemReach(Item* item) override;
};
