/*
 * Hires a worker of the button's type at the scene's WorkerStation. The base class calls Action
 * after a purchase and again when it restores one, so a single call has to mean a single worker.
 */
#include "workers/ShopButton_WorkerSpawn.h"

#include "platform/core/Log.h"
#include "platform/data/Reflection.h"
#include "workers/WorkerStation.h"

REGISTER_COMPONENT(ShopButton_WorkerSpawn)
void ShopButton_WorkerSpawn::Reflect(TypeBuilder<ShopButton_WorkerSpawn>& t) {
    t.Field("Type", &ShopButton_WorkerSpawn::Type).Field("WorkerIndex", &ShopButton_WorkerSpawn::WorkerIndex);
    t.Validate([](ShopButton_WorkerSpawn& b, ReadContext& ctx) {
        // Each bought level would hire one more worker, and re-hiring at set-up hires one.
        if (b.MaxLevel != 1)
            ctx.Problem("'" + b.Name() + "' (ShopButton_WorkerSpawn): MaxLevel must be 1 (a button hires one worker), is " +
                        std::to_string(b.MaxLevel));
    });
}

// The key is built from level data: changing Type or WorkerIndex makes an earlier purchase
// unfindable.
std::string ShopButton_WorkerSpawn::SaveKey() const {
    return "Bought_" + EnumName(Type) + std::to_string(WorkerIndex);
}

void ShopButton_WorkerSpawn::Action() {
    if (WorkerStation* station = WorkerStation::Instance.Get()) station->SpawnWorker(Type);
    else Log::Error(Who() + ": no worker station in the scene to hire at");
}
