/*
 * Hangs items on points drawn from a shrinking list. Spawn removes the chosen point, and it can be
 * chosen again only after AddPoint or SetPoints puts it back.
 */
#include "stations/ItemSpawner_PreDefined.h"

#include "platform/core/Random.h"
#include "platform/data/Reflection.h"

REGISTER_COMPONENT(ItemSpawner_PreDefined)
void ItemSpawner_PreDefined::Reflect(TypeBuilder<ItemSpawner_PreDefined>& t) {
    t.Field("FreePoints", &ItemSpawner_PreDefined::FreePoints);
    t.Validate([](ItemSpawner_PreDefined& s, ReadContext& ctx) {
        for (size_t i = 0; i < s.FreePoints.size(); ++i)
            if (!s.FreePoints[i])
                ctx.Problem("'" + s.Name() + "' (" + s.GetTypeInfo().name + "): FreePoints[" + std::to_string(i) +
                            "] links no object");
    });
}

Item* ItemSpawner_PreDefined::Spawn(bool /*Saved*/) {
    if (FreePoints.empty()) return nullptr;
    Item* item = CreateItem();
    // Tested before a point is taken, so a failed creation uses none up.
    if (!item) return nullptr;
    const int index = Random::Range(0, int(FreePoints.size()));
    Transform* point = FreePoints[size_t(index)].Get();
    FreePoints.erase(FreePoints.begin() + index);
    // An entry that links nothing is still removed, and its item stays where CreateItem put it.
    if (point) {
        // Parented first, because the local position and rotation set next are relative to the
        // point.
        item->transform()->SetParent(point, false);
        item->transform()->SetLocalPosition(Vec3::Zero());
        item->transform()->SetLocalRotation(Quat::Identity());
    }
    return item;
}

void ItemSpawner_PreDefined::SetPoints(const std::vector<Ref<Transform>>& points) { FreePoints = points; }

// Duplicates are not filtered, so a point should be given back once per item.
void ItemSpawner_PreDefined::AddPoint(Transform* point) { FreePoints.push_back(point); }
