/*
 * Hands the bought level to WorkerStation as the workers' capacity level. The validator checks
 * each worker prefab beforehand, so that the highest level on sale has an entry in the layout the
 * worker uses.
 */
#include "workers/ShopButton_WorkerCapacity.h"

#include "platform/data/Reflection.h"
#include "workers/WorkerStation.h"

REGISTER_COMPONENT(ShopButton_WorkerCapacity)
void ShopButton_WorkerCapacity::Reflect(TypeBuilder<ShopButton_WorkerCapacity>& t) {
    t.Validate([](ShopButton_WorkerCapacity& b, ReadContext& ctx) {
        // Every hired worker takes the bought level as an index of its slot's CapacityLevels.
        for (WorkerStation* station : ctx.ComponentsInFile<WorkerStation>())
            for (const Ref<Worker>& prefab : station->WorkerPrefab) {
                const Worker* w = prefab.Get();
                // Without TypeData the slot cannot be looked up, so such a prefab is passed over
                // here.
                if (!w || !w->TypeData) continue;
                const ItemCarryType slot = w->TypeData->GetCarryType(w->TargetItemType);
                for (const Ref<CarryData>& layout : w->RawCarryDatas) {
                    if (!layout || layout->CarryType != slot) continue;
                    // Level 0 takes an entry too, so MaxLevel 3 needs four: with three entries 3
                    // >= 3 is reported, as only levels 0 to 2 exist.
                    if (b.MaxLevel >= int(layout->CapacityLevels.size()))
                        ctx.Problem("'" + b.Name() + "' (ShopButton_WorkerCapacity): MaxLevel " + std::to_string(b.MaxLevel) +
                                    " is beyond the CapacityLevels of '" + w->Name() + "' (levels 0 to " +
                                    std::to_string(int(layout->CapacityLevels.size()) - 1) + ")");
                    break;  // the first layout of a slot is the one a carrier uses
                }
            }
    });
}

void ShopButton_WorkerCapacity::Action() { WorkerStation::SetCapacityLevel(CurrentLevel); }
