/*
 * Turns a name given by level data into a listed sound event and plays it. PlayEvent searches the
 * list through FindEvent and leaves channel, volume and the choice of player to the event.
 */
#include "ui/SharedUI/HyperAudioEventPlayer.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/data/Reflection.h"

namespace SharedUI {

REGISTER_COMPONENT(HyperAudioEventPlayer)
void HyperAudioEventPlayer::Reflect(TypeBuilder<HyperAudioEventPlayer>& t) {
    t.Field("Events", &HyperAudioEventPlayer::Events);
    t.Method("PlayEvent", &HyperAudioEventPlayer::PlayEvent);
    t.Validate([](HyperAudioEventPlayer& p, ReadContext& ctx) {
        if (p.Events.empty())
            ctx.Problem("'" + p.Name() + "' (HyperAudioEventPlayer): needs Events, the sound events it may play");
        for (const auto& e : p.Events)
            if (!e) ctx.Problem("'" + p.Name() + "' (HyperAudioEventPlayer): every entry of Events must be a HyperAudioEvent asset");
    });
}

HyperAudioEvent* HyperAudioEventPlayer::FindEvent(const std::string& eventName) const {
    // The first match in list order wins, so of two events with the same name the later one is not
    // reached. Null entries are skipped: an empty name gives the first entry that is set.
    for (const auto& e : Events)
        if (e && (eventName.empty() || e->Name() == eventName)) return e.Get();
    return nullptr;
}

void HyperAudioEventPlayer::PlayEvent(const std::string& eventName) {
    if (HyperAudioEvent* e = FindEvent(eventName)) {
        e->PlayClip();
        return;
    }
    Log::Error("'" + gameObject()->Path() + "' (HyperAudioEventPlayer): no sound event \"" + eventName +
               "\" in its Events");
}

}  // namespace SharedUI
