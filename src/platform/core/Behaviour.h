#pragma once
// Base of the game's scripted components: adds stepwise routines and delayed calls by
// method name (the names listed in each class's reflection table).
#include <string>
#include <string_view>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Routine.h"
#include "platform/core/Transform.h"

class Value;

class Behaviour : public Component {
    COFFEE_COMPONENT(Behaviour, Component)

    // Runs the routine's first step at once; later steps in the frame phases of its waits.
    // Refused (empty handle, one error line) while the object is inactive.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle& handle);
    void StopAllRoutines();

    // Calls the method registered under `method` after `delaySeconds` of game time.
    // Pending calls survive deactivation and die with the object. Names are taken as views
    // (a literal of any length makes no string) and looked up once, when scheduled.
    void Invoke(std::string_view method, float delaySeconds);
    void InvokeRepeating(std::string_view method, float delaySeconds, float periodSeconds);
    void CancelInvoke();
    void CancelInvoke(std::string_view method);
    bool IsInvoking(std::string_view method) const;
    bool IsInvoking() const;

    // Calls a registered method now, by name (animation events, widget bindings).
    // Returns false (with one error line) when this class has no such method.
    bool CallMethod(std::string_view method);
    bool CallMethod(std::string_view method, const Value& argument);
};
