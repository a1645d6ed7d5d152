#pragma once
// One row of the item catalogue: how a kind is carried, which template makes it, which
// icon shows it.
#include "items/Item.h"
#include "items/ItemCarryType.h"
#include "items/ItemType.h"
#include "platform/render/Sprite.h"

struct ItemData {
    ItemType Type = ItemType::Bean_red;
    ItemCarryType CarryType = ItemCarryType::Back;
    Ref<Item> Prefab;  ///< the template items of this kind are drawn from (through its pool)
    Sprite Icon;       ///< shown in resource panels and tabs

    static void Reflect(RecordBuilder<ItemData>& r) {
        r.Field("Type", &ItemData::Type);
        r.Field("CarryType", &ItemData::CarryType);
        r.Field("Prefab", &ItemData::Prefab);
        r.Field("Icon", &ItemData::Icon);
    }
};
