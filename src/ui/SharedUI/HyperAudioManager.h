#pragma once
// The one sound player of the run: a music channel and an effects channel on its own
// object. The first one created stays across level changes; any later one (the same
// object placed again in a reloaded scene) removes itself.
//
// Effects are silent while the shared panel's "sfx" switch is off; music is not an effect
// and plays regardless.
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Behaviour.h"
#include "ui/SharedUI/ClipType.h"

namespace SharedUI {

class HyperAudioManager : public Behaviour {
    COFFEE_COMPONENT(HyperAudioManager, Behaviour)

    static inline Ref<HyperAudioManager> instance;
    /// The live player, or null before one was created (and after it was destroyed).
    static HyperAudioManager* Instance() { return instance.Get(); }

    Ref<AudioSource> musicSource;  ///< loops; a new music clip replaces the old one
    Ref<AudioSource> sfxSource;    ///< one-shots that overlap each other

    /// Plays `targetClip` on the channel of `clipType`, then sets that channel's volume
    /// (0..1) — for effects this also changes the effects still sounding.
    void PlayClip(AudioClip* targetClip, ClipType clipType, float volume);

    void Awake() override;
    void OnDestroy() override;
};

}  // namespace SharedUI
