/*
 * Switches its own node off, through a method callable by name.
 */
#include "ui/AnimCall.h"

#include "platform/data/Reflection.h"

REGISTER_COMPONENT(AnimCall)
void AnimCall::Reflect(TypeBuilder<AnimCall>& t) { t.Method("Deactive", &AnimCall::Deactive); }

void AnimCall::Deactive() { gameObject()->SetActive(false); }
