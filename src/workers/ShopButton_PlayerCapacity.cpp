/*
 * Applies the bought level to the player: it walks the player's carry layouts and sets the level
 * for each one's carry type, or logs an error and changes nothing without a player.
 */
#include "workers/ShopButton_PlayerCapacity.h"

#include "platform/core/Log.h"
#include "platform/data/Reflection.h"
#include "player/PlayerController.h"

REGISTER_COMPONENT(ShopButton_PlayerCapacity)
void ShopButton_PlayerCapacity::Reflect(TypeBuilder<ShopButton_PlayerCapacity>&) {}

void ShopButton_PlayerCapacity::Action() {
    PlayerController* player = PlayerController::Instance.Get();
    if (!player) {
        Log::Error(Who() + ": no player in the scene");
        return;
    }
    for (const Ref<CarryData>& layout : player->RawCarryDatas)
        if (layout) player->SetCapacityLevel(layout->CarryType, CurrentLevel);
}
