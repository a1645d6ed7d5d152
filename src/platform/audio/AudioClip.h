#pragma once
// A sound as level data: synthesised from tone layers, or read from a WAV file beside the
// level. Loaded once with the level's assets.
//
//   {"type": "AudioClip", "name": "Pick", "volume": 0.8,
//    "layers": [{"wave": "Sine", "frequency": 880, "endFrequency": 1320, "duration": 0.08,
//                "attack": 0.002, "release": 0.05}]}
//   {"type": "AudioClip", "name": "Music", "wav": "assets/music.wav"}
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/SoundBuffer.h"
#include "platform/audio/SoundDesc.h"
#include "platform/data/Asset.h"
#include "platform/data/Enum.h"

class AudioClip : public Asset {
    COFFEE_ASSET(AudioClip, Asset)

    std::vector<ToneLayer> layers;  ///< synthesised when no wav is given
    float volume = 1.0f;            ///< of the mix of the layers, 0..1
    int seed = 1;                   ///< for noise layers
    std::string wav;                ///< path relative to the levels folder; empty: synthesise

    void OnLoaded() override;
    // The samples; a silent empty buffer when the clip could not be made.
    std::shared_ptr<const SoundBuffer> Buffer() const;
    float Length() const;  ///< seconds

private:
    std::shared_ptr<const SoundBuffer> buffer_;
};
