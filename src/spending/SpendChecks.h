#pragma once
// What spend areas, cash areas, tiles and the buildings they sell share: reading a link as
// "the component that implements this interface", and the level checks on prices, sold
// targets and trigger volumes.
#include <string>
#include <vector>

#include "items/RequiredItem.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/data/Reflection.h"

// Links to "what is sold" or "what lives on the tile" are written as links to a component,
// and a link to an object resolves to that object's first component, which is rarely the
// one meant (a collider usually comes first). So the link reads as: the linked component
// when it implements the interface, else the first component of its object that does. The
// checker and the running game read it the same way.
template <class I>
I* LinkedAs(Component* linked) {
    if (!linked) return nullptr;
    if (auto* direct = dynamic_cast<I*>(linked)) return direct;
    return linked->gameObject() ? linked->gameObject()->GetComponent<I>() : nullptr;
}

namespace spend_checks {
// "'Tile 3' (BoxCollider)": how messages name what a link points at.
std::string Named(const Component* linked);
// "'Roaster area' (BuildArea): ", the start of every message about `c`.
std::string Who(const Component& c);
// A price or an upgrade step: at least one entry, each Count 1 or more, no type twice.
void CheckPrice(const std::vector<RequiredItem>& items, const std::string& who, const std::string& field,
                ReadContext& ctx);
// `field` links something that implements ISpendable and, when `mustStartHidden`, whose
// object starts inactive: the area shows it when it is bought, and anything it holds
// (trees, seats, an intake) would otherwise come alive before the area hides it.
void CheckSoldTarget(Component* target, bool mustStartHidden, const std::string& who, const std::string& field,
                     ReadContext& ctx);
// Trigger events reach only the components on the volume's own object.
void CheckTriggerVolume(const Component& c, const std::string& who, const std::string& what, ReadContext& ctx);
}  // namespace spend_checks
