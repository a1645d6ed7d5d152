#pragma once
// A sound as the level binds it: which clip, on which channel, how loud.
//
//   {"type": "HyperAudioEvent", "name": "Unlock", "clipType": "sfx", "volume": 0.8,
//    "clip": {"asset": "UnlockChime"}}
#include "platform/audio/AudioClip.h"
#include "platform/data/Asset.h"
#include "ui/SharedUI/ClipType.h"
#include "ui/SharedUI/PlayType.h"

namespace SharedUI {

class HyperAudioEvent : public Asset {
    COFFEE_ASSET(HyperAudioEvent, Asset)

    ClipType clipType = ClipType::sfx;
    float volume = 1.0f;  ///< 0..1
    Ref<AudioClip> clip;

    /// Plays the clip through HyperAudioManager::Instance() with this type and volume.
    void PlayClip();
};

}  // namespace SharedUI
