#pragma once
// Hangs each new item on a free point picked at random (beans on a tree). A point is taken
// until its owner gives it back with AddPoint, as the tree does when it drops the item.
#include <vector>

#include "stations/ItemSpawner.h"

class ItemSpawner_PreDefined : public ItemSpawner {
    COFFEE_COMPONENT(ItemSpawner_PreDefined, ItemSpawner)

    std::vector<Ref<Transform>> FreePoints;  ///< the free hanging points

    bool HasSpace() const override { return !FreePoints.empty(); }
    void SetMaxIndex(int) override {}
    // Nothing without a free point.
    Item* Spawn(bool Saved) override;
    void SetPoints(const std::vector<Ref<Transform>>& points);
    void AddPoint(Transform* point);
};
