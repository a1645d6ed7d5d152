/*
 * Passes raised events to registered listeners; the parameterless form logs even when nobody
 * listens, then uses the other overload.
 */
#include "frame/GameEvent.h"

#include "platform/core/Log.h"
#include "platform/data/Reflection.h"

REGISTER_ASSET(GameEvent)
void GameEvent::Reflect(TypeBuilder<GameEvent>&) {}

void GameEvent::Raise(const Value& parameters) {
    if (!listeners_.Empty()) listeners_.Raise(parameters);
}

void GameEvent::Raise() {
    Log::Info(">>> GameEvent Name: " + Name());
    Raise(Value::MakeArray());
}
