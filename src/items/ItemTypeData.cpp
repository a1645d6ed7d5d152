/*
 * Turns the authored rows into a map keyed by kind and answers lookups from it. The three getters
 * go through Row, which calls InitData first, so no caller has to prepare the asset. The check
 * registered in Reflect reports bad rows without changing them; what a lookup sees is decided by
 * InitData alone.
 */
#include "items/ItemTypeData.h"

#include <set>

#include "platform/core/Log.h"
#include "platform/data/Reflection.h"

REGISTER_ASSET(ItemTypeData)
void ItemTypeData::Reflect(TypeBuilder<ItemTypeData>& t) {
    t.Field("RawData", &ItemTypeData::RawData);
    t.Validate([](ItemTypeData& d, ReadContext& ctx) {
        std::set<ItemType> seen;
        for (size_t i = 0; i < d.RawData.size(); ++i) {
            const ItemData& row = d.RawData[i];
            if (!seen.insert(row.Type).second) {
                ReadContext::Scope s(ctx, "RawData");
                ReadContext::Scope si(ctx, i);
                ctx.Problem("a second row for " + EnumName(row.Type) + " (each kind has one row)");
            }
            // Cash notes are a class of their own; a Cash row only lends its icon.
            if (!row.Prefab && row.Type != ItemType::Cash) {
                ReadContext::Scope s(ctx, "RawData");
                ReadContext::Scope si(ctx, i);
                ReadContext::Scope sp(ctx, "Prefab");
                ctx.Problem("the row for " + EnumName(row.Type) + " needs an Item template");
            }
        }
    });
}

void ItemTypeData::InitData() {
    // Data is set before the rows are read, so a build that stops early still counts as done:
    // later lookups neither retry it nor repeat its error.
    if (Data) return;
    Data = std::make_unique<std::map<ItemType, ItemData>>();
    for (const ItemData& row : RawData) {
        // emplace leaves an existing entry alone, so the first row of a kind wins. Rows Cup, Cash,
        // Cup, Bean_red give a map of Cup and Cash, and Bean_red then has no row either.
        if (!Data->emplace(row.Type, row).second) {
            Log::Error("item catalogue '" + Name() + "': a second row for " + EnumName(row.Type) +
                       "; it and the rows after it are left out");
            return;
        }
        // Carriers go by the item's own CarryType, workers by the row's: they must agree.
        if (const Item* prefab = row.Prefab.Get(); prefab && (prefab->Type != row.Type || prefab->CarryType != row.CarryType))
            Log::Error("item catalogue '" + Name() + "': the " + EnumName(row.Type) + " row (" +
                       EnumName(row.CarryType) + ") links template '" + prefab->Name() + "', an item of type " +
                       EnumName(prefab->Type) + " carried on " + EnumName(prefab->CarryType));
    }
}

const ItemData* ItemTypeData::Row(ItemType Type) {
    InitData();
    auto it = Data->find(Type);
    if (it != Data->end()) return &it->second;
    Log::Error("item catalogue '" + Name() + "' has no row for " + EnumName(Type));
    return nullptr;
}

ItemCarryType ItemTypeData::GetCarryType(ItemType Type) {
    const ItemData* row = Row(Type);
    return row ? row->CarryType : ItemCarryType::Back;
}

Item* ItemTypeData::GetPrefab(ItemType Type) {
    const ItemData* row = Row(Type);
    // Null has two causes: no row, which Row has logged, or a row without a template, such as
    // Cash, which passes silently here.
    return row ? row->Prefab.Get() : nullptr;
}

Sprite ItemTypeData::GetIcon(ItemType Type) {
    const ItemData* row = Row(Type);
    return row ? row->Icon : Sprite{};
}
