#include "platform/audio/AudioClip.h"

#include "platform/audio/SdlAudio.h"
#include "platform/audio/SoundSynth.h"
#include "platform/core/Log.h"

AudioClip::AudioClip(std::string name, std::vector<float> samples)
    : name_(std::move(name)), samples_(std::move(samples)) {}

std::shared_ptr<const AudioClip> AudioClip::Synthesize(std::string name, const SoundDesc& desc) {
    std::vector<float> samples = SoundSynth::Render(desc, name);
    return std::make_shared<const AudioClip>(std::move(name), std::move(samples));
}

std::shared_ptr<const AudioClip> AudioClip::LoadWav(const std::string& path) {
    std::vector<float> samples;
    std::string whyNot;
    if (!SdlAudio::DecodeWav(path, samples, whyNot)) {
        Log::Error("audio: cannot load '" + path + "': " + whyNot);
        return nullptr;
    }
    return std::make_shared<const AudioClip>(path, std::move(samples));
}
