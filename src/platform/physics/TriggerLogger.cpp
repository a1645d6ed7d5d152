#include "platform/physics/TriggerLogger.h"

#include "platform/core/Log.h"
#include "platform/data/Reflection.h"
#include "platform/physics/Collider.h"

REGISTER_COMPONENT(TriggerLogger)

void TriggerLogger::Reflect(TypeBuilder<TriggerLogger>&) {}

void TriggerLogger::OnTriggerEnter(Collider* other) { Log::Info("enter " + other->Name()); }

// The other side may have been destroyed since the last step.
void TriggerLogger::OnTriggerExit(Collider* other) { Log::Info("exit " + (other ? other->Name() : "(destroyed)")); }
