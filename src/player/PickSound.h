#pragma once
// Plays a sound each time an item lands in the player's stacks: the level's hook for the
// pick-up pop (the player itself knows nothing of sounds).
//
//   {"type": "PickSound", "Sound": {"asset": "Sfx_Pick"}}
#include <array>

#include "items/ItemType.h"
#include "platform/core/Behaviour.h"
#include "ui/SharedUI/HyperAudioEvent.h"

class PickSound : public Behaviour {
    COFFEE_COMPONENT(PickSound, Behaviour)

    Ref<SharedUI::HyperAudioEvent> Sound;

    void Start() override;
    void OnDestroy() override;
    void OnInventoryUpdate(ItemType Type, int Count);

private:
    std::array<int, 4> counts_{};  // last count seen per item type
};
