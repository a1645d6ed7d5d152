/*
 * Owns the mixer and the backend that it plays through. StartWith changes the backend and leaves
 * the mixer alone; if the new one does not open, NullAudio takes its place so that Update still
 * has something to advance. After Shutdown there is no backend, and the next Update brings in the
 * silent one by itself.
 */
#include "platform/audio/Audio.h"

#include "platform/audio/NullAudio.h"
#include "platform/audio/SdlAudio.h"
#include "platform/core/Log.h"

namespace {

struct AudioState {
    // Declared before the backend, so it is destroyed after it: the backend was opened on this
    // mixer and must not outlive it.
    AudioMixer mixer;
    std::unique_ptr<IAudioBackend> backend;
};

AudioState& State() {
    static AudioState state;
    return state;
}

void UseSilence() {
    auto& s = State();
    s.backend = std::make_unique<NullAudio>();
    std::string unused;
    s.backend->Open(s.mixer, unused);
}

}  // namespace

void Audio::Start(bool useDevice) {
    if (useDevice)
        StartWith(std::make_unique<SdlAudio>());
    else
        StartWith(std::make_unique<NullAudio>());
}

bool Audio::StartWith(std::unique_ptr<IAudioBackend> backend) {
    auto& s = State();
    if (s.backend) s.backend->Close();
    s.backend.reset();
    std::string whyNot;
    if (backend && backend->Open(s.mixer, whyNot)) {
        s.backend = std::move(backend);
        return true;
    }
    Log::Info("audio: no sound device (" + (backend ? whyNot : std::string("no backend")) +
              "); the game runs without sound");
    UseSilence();
    return false;
}

void Audio::Shutdown() {
    auto& s = State();
    if (s.backend) s.backend->Close();
    s.backend.reset();
    s.mixer.Reset();
}

void Audio::Update(double seconds) {
    auto& s = State();
    if (!s.backend) UseSilence();  // a game that never called Start still keeps time
    s.backend->Advance(seconds);
}

AudioMixer& Audio::Mixer() { return State().mixer; }

bool Audio::HasDevice() {
    auto& s = State();
    return s.backend && s.backend->IsDevice();
}

std::string Audio::BackendName() {
    auto& s = State();
    return s.backend ? s.backend->Name() : "none";
}
