#pragma once
// The stable identifier of a placed object, kept with the level data ("guid" on the
// object) so that it is the same in every run and differs between placed objects. The
// loader adds this component to every object that has a guid.
#include <string>

#include "platform/core/Component.h"

class PersistentId : public Component {
    COFFEE_COMPONENT(PersistentId, Component)

    std::string guid;  ///< 36-character lower-case text form (8-4-4-4-12 hex digits)

    const std::string& ToString() const { return guid; }
    // True for the 36-character lower-case form.
    static bool IsValid(const std::string& text);
};

// The identifier text of `go` (its PersistentId, else its guid), or empty.
std::string PersistentIdOf(const class GameObject* go);
