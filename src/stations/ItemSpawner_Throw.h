#pragma once
// Launches each new item from the spawner with a push along its forward axis tilted
// upwards by Angle. Thrown items lie where they land until a carrier or a container takes
// them; once MaxLying of them lie there the spawner is full, so its machine holds up (and
// shows it) instead of covering the floor with beans nobody collects.
#include "items/LyingItems.h"
#include "stations/ItemSpawner.h"

class ItemSpawner_Throw : public ItemSpawner {
    COFFEE_COMPONENT(ItemSpawner_Throw, ItemSpawner)

    float Force = 0;    ///< speed given to a thrown item, units per second
    float Angle = 0;    ///< degrees of upward tilt from the spawner's forward axis
    int MaxLying = 24;  ///< thrown items left lying at most before the spawner is full

    bool HasSpace() const override { return LyingCount() < MaxLying; }
    void SetMaxIndex(int) override {}
    Item* Spawn(bool Saved) override;
    // The unit direction of a throw, in world space.
    Vec3 ThrowDirection() const;
    // Thrown items not yet taken (a pooled item put away counts as taken).
    int LyingCount() const;

private:
    void ItemPicked(Item* item);
    LyingItems lying_;
};
