/*
 * Level checks on prices, sold targets and trigger volumes, called with the ReadContext of the
 * component being read. The checks share one pattern: the caller passes its own `who` prefix,
 * usually built once with Who, and findings go to ctx.Problem instead of a return value. A caller
 * can therefore run several checks in a row, and a failed one does not stop the next.
 */
#include "spending/SpendChecks.h"

#include <set>

#include "platform/physics/Collider.h"
#include "spending/ISpendable.h"

namespace spend_checks {

std::string Named(const Component* linked) {
    if (!linked) return "nothing";
    return "'" + linked->Name() + "' (" + linked->GetTypeInfo().name + ")";
}

std::string Who(const Component& c) { return "'" + c.Name() + "' (" + c.GetTypeInfo().name + "): "; }

void CheckPrice(const std::vector<RequiredItem>& items, const std::string& who, const std::string& field,
                ReadContext& ctx) {
    // An empty price could never be met: the area would wait forever.
    if (items.empty()) ctx.Problem(who + field + " is empty: it needs at least one item to ask for");
    // Types met so far. Entries are compared by type alone, so a type listed with Count 2 and
    // again with Count 3 is reported at [1]. One entry can draw both messages, for its Count and
    // for the repeat.
    std::set<ItemType> seen;
    for (size_t i = 0; i < items.size(); ++i) {
        const RequiredItem& r = items[i];
        const std::string at = field + "[" + std::to_string(i) + "]";
        if (r.Count < 1) ctx.Problem(who + at + " asks for " + std::to_string(r.Count) + " " + EnumName(r.Type) +
                                     ": Count must be 1 or more");
        if (!seen.insert(r.Type).second)
            ctx.Problem(who + at + " names " + EnumName(r.Type) + " a second time: list each item type once");
    }
}

void CheckSoldTarget(Component* target, bool mustStartHidden, const std::string& who, const std::string& field,
                     ReadContext& ctx) {
    if (!target) {
        // A template of an area leaves what it sells to each placed copy, where it is checked.
        if (ctx.inTemplate) return;
        ctx.Problem(who + "needs " + field + ", what the area sells (a Tile, a Factory, ...)");
        return;
    }
    // This can be a different component from `target`, found on the same object, so the hidden
    // check below works from `sold`.
    ISpendable* sold = LinkedAs<ISpendable>(target);
    if (!sold) {
        ctx.Problem(who + field + " links " + Named(target) +
                    ", which cannot be bought: it must implement ISpendable (a Tile, a Factory, ...)");
        return;
    }
    // A cross-cast from the interface back to the component, needed to reach its object. It gives
    // null when the implementer is no Component, and the hidden check is then skipped.
    auto* soldComponent = dynamic_cast<Component*>(sold);
    if (mustStartHidden && soldComponent && soldComponent->gameObject()->ActiveSelf())
        ctx.Problem(who + field + " " + Named(soldComponent) +
                    " starts active: give it \"active\": false, the area shows it once it is bought");
}

void CheckTriggerVolume(const Component& c, const std::string& who, const std::string& what, ReadContext& ctx) {
    // One trigger is enough. Solid colliders beside it are passed over, and an object without
    // colliders falls through to the message.
    for (Collider* col : c.gameObject()->GetComponents<Collider>())
        if (col->isTrigger) return;
    ctx.Problem(who + "needs a trigger Collider on its own object: " + what);
}

}  // namespace spend_checks
