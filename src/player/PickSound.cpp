/*
 * Plays Sound when a count in the player's stacks rises. Start copies the current counts as the
 * baseline and subscribes to the player's inventory event; OnDestroy undoes the subscription.
 */
#include "player/PickSound.h"

#include "platform/data/Reflection.h"
#include "player/PlayerController.h"

REGISTER_COMPONENT(PickSound)
void PickSound::Reflect(TypeBuilder<PickSound>& t) {
    t.Field("Sound", &PickSound::Sound);
    t.Validate([](PickSound& p, ReadContext& ctx) {
        if (!p.Sound) ctx.Problem("'" + p.Name() + "' (PickSound): needs Sound, the event it plays");
    });
}

void PickSound::Start() {
    if (auto* player = PlayerController::Instance.Get()) {
        for (ItemType t : EnumValues<ItemType>()) counts_[size_t(t)] = player->ItemCount(t);
        player->OnInventoryUpdate.Add(this, &PickSound::OnInventoryUpdate);
    }
}

void PickSound::OnDestroy() {
    if (auto* player = PlayerController::Instance.Get())
        player->OnInventoryUpdate.Remove(this, &PickSound::OnInventoryUpdate);
}

void PickSound::OnInventoryUpdate(ItemType Type, int Count) {
    int& last = counts_[size_t(Type)];
    // A fall from 5 to 4 is silent but still recorded, so a return to 5 plays again.
    if (Count > last && Sound) Sound->PlayClip();
    last = Count;
}
