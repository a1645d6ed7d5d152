#include "stations/ItemSpawner_Throw.h"

#include <algorithm>

#include "platform/data/Reflection.h"
#include "platform/physics/Rigidbody.h"

REGISTER_COMPONENT(ItemSpawner_Throw)
void ItemSpawner_Throw::Reflect(TypeBuilder<ItemSpawner_Throw>& t) {
    t.Field("Force", &ItemSpawner_Throw::Force).Field("Angle", &ItemSpawner_Throw::Angle);
    t.Field("MaxLying", &ItemSpawner_Throw::MaxLying);
    t.Validate([](ItemSpawner_Throw& s, ReadContext& ctx) {
        if (s.MaxLying < 1 || s.MaxLying > 1000)
            ctx.Problem("'" + s.Name() + "' (ItemSpawner_Throw): MaxLying is " + std::to_string(s.MaxLying) +
                        ", needs 1..1000");
    });
}

Vec3 ItemSpawner_Throw::ThrowDirection() const {
    // A positive turn about the right axis takes forward downwards in this frame, so the
    // upward tilt turns the other way.
    const Transform* t = transform();
    return (Quat::AngleAxis(-Angle, t->Right()) * t->Forward()).Normalized();
}

int ItemSpawner_Throw::LyingCount() const { return lying_.Count(); }

Item* ItemSpawner_Throw::Spawn(bool /*Saved*/) {
    Item* item = CreateItem();
    if (!item) return nullptr;
    lying_.Reserve(size_t(MaxLying) + 1);
    lying_.Add(item);
    // A pooled item keeps its OnPick list between lives; one entry per spawner is enough.
    const Delegate<Item*> picked(this, &ItemSpawner_Throw::ItemPicked);
    if (!item->OnPick.Contains(picked)) item->OnPick.Add(picked);
    item->transform()->SetPosition(transform()->Position());
    if (item->rb) item->rb->SetKinematic(false);
    item->ActivateCol(true);
    if (item->rb) item->rb->AddForce(ThrowDirection() * Force, ForceMode::VelocityChange);
    return item;
}

void ItemSpawner_Throw::ItemPicked(Item* item) {
    if (!item) return;
    item->OnPick.Remove(this, &ItemSpawner_Throw::ItemPicked);
    const bool wasFull = !HasSpace();
    lying_.Remove(item);
    if (wasFull && HasSpace()) OnFreeingUp.Raise();
}
