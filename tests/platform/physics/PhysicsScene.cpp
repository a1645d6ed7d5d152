/*
 * Keeps one shared list of physics messages and turns each message passed to Note into a line
 * appended to it.
 */
#include "PhysicsScene.h"

#include "platform/data/Reflection.h"

std::vector<std::string>& EventLog() {
    static std::vector<std::string> log;
    return log;
}

REGISTER_COMPONENT(EventRecorder)
void EventRecorder::Reflect(TypeBuilder<EventRecorder>& t) { t.Field("logStays", &EventRecorder::logStays); }

void EventRecorder::Note(const char* what, Collider* other) {
    EventLog().push_back(Name() + ": " + what + " " + (other ? other->Name() : "<gone>"));
}
