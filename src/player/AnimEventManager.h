#pragma once
// Sits on the player's animated model and passes the swing clip's events to the stick's
// hit trigger: the clip calls "ActivateCol" with 1 when the stick starts to cut through the
// air and with 0 when the swing is over.
//
//   {"type": "AnimEventManager", "Stick": {"ref": "player_stick"}}
#include "platform/core/Behaviour.h"

class AnimEventManager : public Behaviour {
    COFFEE_COMPONENT(AnimEventManager, Behaviour)

    /// The stick's hit trigger: its "ActivateCol" / "DeactiveCol" switch the hit volume.
    Ref<Behaviour> Stick;

    /// 1 switches the hit volume on, any other value off.
    void ActivateCol(int Active);

private:
    bool reported_ = false;  // a missing Stick is said once, not at every swing
};
