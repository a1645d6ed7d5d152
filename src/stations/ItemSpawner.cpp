/*
 * Supplies the step the spawners share: CreateItem makes the item, and the derived Spawn then puts
 * it in place.
 */
#include "stations/ItemSpawner.h"

#include "platform/core/Log.h"
#include "platform/data/Reflection.h"

REGISTER_COMPONENT(ItemSpawner)
void ItemSpawner::Reflect(TypeBuilder<ItemSpawner>& t) {
    t.Field("TargetItem", &ItemSpawner::TargetItem);
    t.Validate([](ItemSpawner& s, ReadContext& ctx) {
        if (!s.TargetItem) ctx.Problem("'" + s.Name() + "' (" + s.GetTypeInfo().name + "): needs TargetItem, the item template it spawns");
    });
}

std::string ItemSpawner::Who() const { return "'" + gameObject()->Path() + "' (" + GetTypeInfo().name + ")"; }

Item* ItemSpawner::CreateItem() {
    // A missing template is logged and gives nullptr, so a caller must test the result before
    // using the item.
    if (!TargetItem) {
        Log::Error(Who() + ": no TargetItem to spawn");
        return nullptr;
    }
    return TargetItem->Create(transform(), Vec3::Zero());
}
