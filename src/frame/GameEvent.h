#pragma once
// A named event asset that level data can raise and listen to; nothing in the game's own
// code uses one. Parameters travel as an array of arbitrary values.
#include "platform/core/Event.h"
#include "platform/data/Asset.h"
#include "platform/data/Value.h"

class GameEvent : public Asset {
    COFFEE_ASSET(GameEvent, Asset)

    using Listener = Delegate<const Value&>;
    void RegisterListener(const Listener& l) { listeners_.Add(l); }
    void UnRegisterListener(const Listener& l) { listeners_.Remove(l); }
    // Calls the listeners with `parameters` (an array) when there are any.
    void Raise(const Value& parameters);
    // Logs ">>> GameEvent Name: " and the asset's name, then calls the listeners with an
    // empty array.
    void Raise();

private:
    Event<const Value&> listeners_;
};
