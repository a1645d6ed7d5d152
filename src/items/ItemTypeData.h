#pragma once
// The item catalogue, a shared asset: one row per kind the level uses. Lookups go through
// a map built from RawData on the first lookup and kept for the asset's lifetime (later
// edits of RawData are not seen).
#include <map>
#include <memory>
#include <vector>

#include "items/ItemData.h"
#include "platform/data/Asset.h"

class ItemTypeData : public Asset {
    COFFEE_ASSET(ItemTypeData, Asset)

    std::vector<ItemData> RawData;                     ///< the rows as authored, one per kind
    std::unique_ptr<std::map<ItemType, ItemData>> Data;  ///< built on first lookup; absent until then

    // A kind without a row logs an error and answers Back / nothing / no picture.
    ItemCarryType GetCarryType(ItemType Type);
    Item* GetPrefab(ItemType Type);
    Sprite GetIcon(ItemType Type);

    // Builds Data once. A second row for a kind stops the build there (that row and the
    // ones after it are left out, with an error line); the level checker reports it first.
    void InitData();

private:
    const ItemData* Row(ItemType Type);
};
