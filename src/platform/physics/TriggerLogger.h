#pragma once
// Logs the trigger volumes its object enters and leaves ("enter Area", "exit Area"): the
// smallest way to watch triggers work in an example level.
#include "platform/core/Behaviour.h"

class TriggerLogger : public Behaviour {
    COFFEE_COMPONENT(TriggerLogger, Behaviour)

    void OnTriggerEnter(Collider* other) override;
    void OnTriggerExit(Collider* other) override;
};
