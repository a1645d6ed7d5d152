/*
 * Loads and checks the settings shared by the stack layouts and turns a capacity level into the
 * item limit that Carrier::HasStoreSpace compares with.
 */
#include "items/CarryData.h"

#include "platform/core/Log.h"
#include "platform/data/Reflection.h"

REGISTER_COMPONENT(CarryData)
void CarryData::Reflect(TypeBuilder<CarryData>& t) {
    t.Field("CarryType", &CarryData::CarryType)
        .Field("Sort", &CarryData::Sort)
        .Field("CapacityLevels", &CarryData::CapacityLevels);
    t.Validate([](CarryData& d, ReadContext& ctx) {
        // Carriers set level 0 as soon as they start, so there must be one.
        if (d.CapacityLevels.empty())
            ctx.Problem("'" + d.Name() + "': CapacityLevels needs at least one entry (level 0)");
        // An entry of 0 is accepted: at that level the slot takes no items.
        for (size_t i = 0; i < d.CapacityLevels.size(); ++i)
            if (d.CapacityLevels[i] < 0)
                ctx.Problem("'" + d.Name() + "': CapacityLevels[" + std::to_string(i) + "] is " +
                            std::to_string(d.CapacityLevels[i]) + ", must be 0 or more");
    });
}

// With CapacityLevels 2, 4, 6, level 1 gives a capacity of 4 and level 3 is refused. A refusal
// before any level was set leaves 0, and the carrier then picks nothing up for this slot.
void CarryData::SetCapacityLevel(int Level) {
    if (Level < 0 || Level >= int(CapacityLevels.size())) {
        Log::Error("'" + gameObject()->Path() + "' (" + GetTypeInfo().name + "): capacity level " + std::to_string(Level) +
                   " is outside CapacityLevels (" + std::to_string(CapacityLevels.size()) +
                   " levels); capacity stays " + std::to_string(capacity));
        return;
    }
    capacity = CapacityLevels[size_t(Level)];
}
