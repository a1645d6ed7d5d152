#include "stations/ItemSpawner_Throw.h"

#include "platform/data/Reflection.h"
#include "platform/physics/Rigidbody.h"

REGISTER_COMPONENT(ItemSpawner_Throw)
void ItemSpawner_Throw::Reflect(TypeBuilder<ItemSpawner_Throw>& t) {
    t.Field("Force", &ItemSpawner_Throw::Force).Field("Angle", &ItemSpawner_Throw::Angle);
}

Vec3 ItemSpawner_Throw::ThrowDirection() const {
    // A positive turn about the right axis takes forward downwards in this frame, so the
    // upward tilt turns the other way.
    const Transform* t = transform();
    return (Quat::AngleAxis(-Angle, t->Right()) * t->Forward()).Normalized();
}

Item* ItemSpawner_Throw::Spawn(bool /*Saved*/) {
    Item* item = CreateItem();
    if (!item) return nullptr;
    item->transform()->SetPosition(transform()->Position());
    if (item->rb) item->rb->SetKinematic(false);
    item->ActivateCol(true);
    if (item->rb) item->rb->AddForce(ThrowDirection() * Force, ForceMode::VelocityChange);
    return item;
}
