#pragma once
// Launches each new item from the spawner with a push along its forward axis tilted
// upwards by Angle.
#include "stations/ItemSpawner.h"

class ItemSpawner_Throw : public ItemSpawner {
    COFFEE_COMPONENT(ItemSpawner_Throw, ItemSpawner)

    float Force = 0;  ///< speed given to a thrown item, units per second
    float Angle = 0;  ///< degrees of upward tilt from the spawner's forward axis

    void SetMaxIndex(int) override {}
    Item* Spawn(bool Saved) override;
    // The unit direction of a throw, in world space.
    Vec3 ThrowDirection() const;
};
