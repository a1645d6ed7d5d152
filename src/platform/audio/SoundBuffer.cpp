#include "platform/audio/SoundBuffer.h"

#include "platform/audio/SdlAudio.h"
#include "platform/audio/SoundSynth.h"
#include "platform/core/Log.h"

SoundBuffer::SoundBuffer(std::string name, std::vector<float> samples)
    : name_(std::move(name)), samples_(std::move(samples)) {}

namespace {
// Every sound made so far, by name and description. A clip is made once per run however
// often its level is opened or checked; clips never change, so sharing them is safe.
struct Made {
    std::string name;
    SoundDesc desc;
    std::shared_ptr<const SoundBuffer> buffer;
};
std::vector<Made>& MadeSounds() {
    static std::vector<Made> made;
    return made;
}
}  // namespace

std::shared_ptr<const SoundBuffer> SoundBuffer::Synthesize(std::string name, const SoundDesc& desc) {
    for (const Made& m : MadeSounds())
        if (m.name == name && m.desc == desc) return m.buffer;
    std::vector<float> samples = SoundSynth::Render(desc, name);
    auto buffer = std::make_shared<const SoundBuffer>(name, std::move(samples));
    MadeSounds().push_back({std::move(name), desc, buffer});
    return buffer;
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
