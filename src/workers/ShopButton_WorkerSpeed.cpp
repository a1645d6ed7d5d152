/*
 * Passes the bought level on to WorkerStation as the speed level, after a purchase and at set-up
 * alike.
 */
#include "workers/ShopButton_WorkerSpeed.h"

#include "platform/data/Reflection.h"
#include "workers/WorkerStation.h"

REGISTER_COMPONENT(ShopButton_WorkerSpeed)
void ShopButton_WorkerSpeed::Reflect(TypeBuilder<ShopButton_WorkerSpeed>&) {}

void ShopButton_WorkerSpeed::Action() { WorkerStation::SetSpeedLevel(CurrentLevel); }
