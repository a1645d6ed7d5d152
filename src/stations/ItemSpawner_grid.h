#pragma once
// Puts each new item on the lowest free slot of a grid beside the spawner (a factory's
// output), keeps the slot until a carrier picks the item, and remembers how many slots are
// taken between runs. Inert until its owner calls Initiate; owners set the slot count for
// the level they restore (SetMaxIndex) before that.
#include <optional>
#include <vector>

#include "platform/data/PersistentId.h"
#include "stations/GridSpace.h"
#include "stations/ItemSpawner.h"

class ItemSpawner_grid : public ItemSpawner {
    COFFEE_COMPONENT(ItemSpawner_grid, ItemSpawner)

    Vec3Int Cells;                              ///< grid cells along x, y and z, each >= 1
    Vec3 Size;                                  ///< cell spacing, world units
    Vec3 StartPoint;                            ///< grid corner as an offset from the spawner's world position
    int DefaultMaxIndex = 0;                    ///< usable slots when Initiate finds no slot list yet, >= 0
    int MaxIndex = 0;                           ///< usable slots now: 0 .. MaxIndex - 1
    std::optional<GridSpace> GridSystem;        ///< built by Initiate
    std::optional<std::vector<int>> FreeSpaces; ///< free slots in the order they became free
    Ref<PersistentId> GUID;                     ///< this object's id, which keys the saved count

    bool HasSpace() const override;
    int SpaceCount() const;
    void Initiate() override;
    Item* Spawn(bool Saved) override;
    // Adds the slots MaxIndex .. Index - 1; lowering removes none.
    void SetMaxIndex(int Index) override;
    virtual void ItemPicked(Item* item);
    void SaveData();
    // This object's guid text: the key of the saved count (empty without one).
    std::string SaveKey() const;
};
