#pragma once
// The pick-up volume of a carrier, on a child object of its own.
//
// The carrier's body sits on a layer that does not meet items (so it never bumps into the
// cups on a shelf or catches falling beans on its head), yet walking over an item must
// pick it up. The trigger that does that therefore lives on a child object of a layer that
// does meet "Item", and trigger events go to the object of the collider that overlapped:
// this component, beside that trigger, hands every item that enters to the carrier above.
// Only items pass: trees and stations already meet the carrier's body, and hearing them
// twice would count them twice.
//
//   {"name": "PickUp", "layer": "Ignore Raycast",
//    "components": [{"type": "SphereCollider", "isTrigger": true, "radius": 0.9},
//                   {"type": "PickUpVolume"}]}
#include "platform/core/Behaviour.h"

class Carrier;

class PickUpVolume : public Behaviour {
    COFFEE_COMPONENT(PickUpVolume, Behaviour)

    Ref<Carrier> Owner;  ///< the carrier that picks; empty: the nearest one above, found when created

    void Awake() override;
    void OnTriggerEnter(Collider* other) override;
};
