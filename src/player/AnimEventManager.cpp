/*
 * Turns the clip's integer into a method name and calls that on the stick, so this code depends on
 * no concrete stick type.
 */
#include "player/AnimEventManager.h"

#include "platform/core/Log.h"
#include "platform/data/Reflection.h"

REGISTER_COMPONENT(AnimEventManager)
void AnimEventManager::Reflect(TypeBuilder<AnimEventManager>& t) {
    t.Field("Stick", &AnimEventManager::Stick);
    t.Method("ActivateCol", &AnimEventManager::ActivateCol);
}

void AnimEventManager::ActivateCol(int Active) {
    Behaviour* stick = Stick.Get();
    if (!stick) {
        if (!reported_) Log::Error("'" + gameObject()->Path() + "' (AnimEventManager): no Stick to switch");
        // Never reset, so a Stick that is set and then lost again goes unreported.
        reported_ = true;
        return;
    }
    stick->CallMethod(Active == 1 ? "ActivateCol" : "DeactiveCol");
}
