#pragma once
// A tip a VIP customer throws into the air as it leaves. It falls under physics until the
// player touches it; then a "$" label shows its value above it and the value flies on to
// the wallet.
//
//   {"type": "Tip", "Popup_pref": {"template": "MoneyPopUp"}, "ThrowPower": 6}
//
// The template needs a Rigidbody and a trigger Collider on its own object (with a solid one
// beside it, the body lands on the floor).
#include <cstdint>

#include "customers/MoneyPopUp.h"
#include "frame/PooledBehaviour.h"

class Rigidbody;

class Tip : public PooledBehaviour {
    COFFEE_COMPONENT(Tip, PooledBehaviour)

    Ref<MoneyPopUp> Popup_pref;  ///< label shown when collected; template value
    float ThrowPower = 0;        ///< metres per second upward when thrown; template value
    int32_t Value = 0;           ///< money in the tip; set by Create
    Ref<Rigidbody> rb;           ///< found on the tip's object when it is made

    void ObjectInitiated() override;

    // Called on a template: a tip from its pool, enabled, at the top of the scene 2 m above
    // `position`, unturned, worth `value`, thrown straight up at ThrowPower.
    Tip* Create(Vec3 position, int value);

    void OnTriggerEnter(Collider* other) override;
    // A tip that rolled off the floor is thrown again from where it first was: money the
    // player was given never falls out of the world.
    void FixedUpdate() override;

private:
    Vec3 origin_;  ///< where Create put it
};
