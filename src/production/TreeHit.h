#pragma once
// The hit volume on a carrier's stick. The swing clip's events open it while the stick cuts
// through the air ("ActivateCol", passed on by the model's AnimEventManager) and close it
// when the swing is over ("DeactiveCol"); a tree volume it meets in between is struck.
//
//   {"type": "TreeHit", "DropCount": 2, "Host": {"ref": "player"},
//    "StickTrail": {"ref": "stick_trail"}}
//
// The object needs a trigger Collider of its own (the hit volume) on a body's part, so its
// overlaps are reported; it is closed until the first swing opens it.
#include "items/Carrier.h"
#include "platform/core/Behaviour.h"

class Collider;
class TrailEffect;

class TreeHit : public Behaviour {
    COFFEE_COMPONENT(TreeHit, Behaviour)

    int DropCount = 0;          ///< beans knocked off per hit, >= 1
    Ref<Carrier> Host;          ///< who swings the stick: fallen beans fly to it
    Ref<TrailEffect> StickTrail;  ///< swoosh laid while the volume is open; optional
    Ref<Collider> StickCol;     ///< the hit volume, taken when created

    // Opens the hit volume and starts the swoosh.
    void ActivateCol();
    // Closes the hit volume; the swoosh fades out.
    void DeactiveCol();

    void Awake() override;
    // A stick put away mid-swing must not strike the moment it is shown again.
    void OnDisable() override { DeactiveCol(); }
    void OnTriggerEnter(Collider* other) override;
};
