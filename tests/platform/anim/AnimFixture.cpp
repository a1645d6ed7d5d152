/*
 * Registers the recorder's methods under the names that clip events call; Weigh formats through
 * %g, so 1.5 is noted as "Weigh 1.5", not "Weigh 1.500000".
 */
#include "AnimFixture.h"

#include <cstdio>

REGISTER_COMPONENT(Listener)
void Listener::Reflect(TypeBuilder<Listener>& t) {
    t.Method("Ring", &Listener::Ring)
        .Method("Count", &Listener::Count)
        .Method("Weigh", &Listener::Weigh)
        .Method("Say", &Listener::Say)
        .Method("Hide", &Listener::Hide)
        .Method("Vanish", &Listener::Vanish);
}

void Listener::Weigh(float w) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "Weigh %g", double(w));
    Note(buf);
}
