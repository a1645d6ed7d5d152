#include "workers/ShopButton_WorkerCapacity.h"

#include "platform/data/Reflection.h"
#include "workers/WorkerStation.h"

REGISTER_COMPONENT(ShopButton_WorkerCapacity)
void ShopButton_WorkerCapacity::Reflect(TypeBuilder<ShopButton_WorkerCapacity>&) {}

void ShopButton_WorkerCapacity::Action() { WorkerStation::SetCapacityLevel(CurrentLevel); }
