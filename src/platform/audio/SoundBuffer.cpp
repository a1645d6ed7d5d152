#include "platform/audio/SoundBuffer.h"

#include "platform/audio/SdlAudio.h"
#include "platform/audio/SoundSynth.h"
#include "platform/core/Log.h"

SoundBuffer::SoundBuffer(std::string name, std::vector<float> samples)
    : name_(std::move(name)), samples_(std::move(samples)) {}

std::shared_ptr<const SoundBuffer> SoundBuffer::Synthesize(std::string name, const SoundDesc& desc) {
    std::vector<float> samples = SoundSynth::Render(desc, name);
    return std::make_shared<const SoundBuffer>(std::move(name), std::move(samples));
}

std::shared_ptr<const SoundBuffer> SoundBuffer::LoadWav(const std::string& path) {
    std::vector<float> samples;
    std::string whyNot;
    if (!SdlAudio::DecodeWav(path, samples, whyNot)) {
        Log::Error("audio: cannot load '" + path + "': " + whyNot);
        return nullptr;
    }
    return std::make_shared<const SoundBuffer>(path, std::move(samples));
}
