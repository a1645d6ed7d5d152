/*
 * Forwards trigger entries of colliders tagged "Item" to a Carrier on another object, which does
 * the picking. Awake settles which carrier that is before the handler needs it.
 */
#include "player/PickUpVolume.h"

#include "items/Carrier.h"
#include "platform/core/Log.h"
#include "platform/data/Reflection.h"
#include "platform/physics/Collider.h"

REGISTER_COMPONENT(PickUpVolume)
void PickUpVolume::Reflect(TypeBuilder<PickUpVolume>& t) {
    t.Field("Owner", &PickUpVolume::Owner);
    t.Validate([](PickUpVolume& v, ReadContext& ctx) {
        if (!v.Owner && !v.gameObject()->GetComponentInParent<Carrier>())
            ctx.Problem("'" + v.Name() + "' (PickUpVolume): no Carrier on its object or above it to pick for");
        bool trigger = false;
        for (Collider* c : v.gameObject()->GetComponents<Collider>()) trigger = trigger || c->isTrigger;
        if (!trigger) ctx.Problem("'" + v.Name() + "' (PickUpVolume): needs a trigger Collider on its own object");
    });
}

void PickUpVolume::Awake() {
    // An Owner set in the level data wins over the search upward.
    if (!Owner) Owner = gameObject()->GetComponentInParent<Carrier>();
    if (!Owner) Log::Error("'" + gameObject()->Path() + "' (PickUpVolume): no Carrier on its object or above it");
}

void PickUpVolume::OnTriggerEnter(Collider* other) {
    // A carrier on this same object gets nothing from here: it receives the trigger event itself
    // and would handle the item twice.
    if (!other || !other->CompareTag("Item")) return;
    // The carrier's own handler: a subclass may add to it (the player counts trees there).
    if (Carrier* carrier = Owner.Get(); carrier && carrier->gameObject() != gameObject())
        carrier->OnTriggerEnter(other);
}
