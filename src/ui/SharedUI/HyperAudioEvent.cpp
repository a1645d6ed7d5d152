/*
 * Checks that a sound's volume is in range and, when played, hands clip, channel and volume to the
 * live player. The player is looked up at each call, so the asset keeps no reference to one.
 */
#include "ui/SharedUI/HyperAudioEvent.h"

#include "platform/core/Log.h"
#include "platform/data/Reflection.h"
#include "ui/SharedUI/HyperAudioManager.h"

namespace SharedUI {

REGISTER_ASSET(HyperAudioEvent)
void HyperAudioEvent::Reflect(TypeBuilder<HyperAudioEvent>& t) {
    t.Field("clipType", &HyperAudioEvent::clipType)
        .Field("volume", &HyperAudioEvent::volume)
        .Field("clip", &HyperAudioEvent::clip);
    t.Validate([](HyperAudioEvent& e, ReadContext& ctx) {
        if (e.volume < 0 || e.volume > 1) ctx.Problem("volume must be within 0..1, got " + std::to_string(e.volume));
    });
}

void HyperAudioEvent::PlayClip() {
    HyperAudioManager* player = HyperAudioManager::Instance();
    if (!player) {
        Log::Error("HyperAudioEvent " + Name() + ": no HyperAudioManager in the scene to play it");
        return;
    }
    // An empty clip is passed on as null, which the player reports.
    player->PlayClip(clip.Get(), clipType, volume);
}

}  // namespace SharedUI
