/*
 * Connects a component's playback settings to a source in the shared mixer. That source is made
 * when something is first played, and its handle is checked with Exists before it is used again.
 * Disabling stops the sound but keeps the source for the next enable; destroying the component
 * gives it up.
 */
#include "platform/audio/AudioSource.h"

#include "platform/audio/Audio.h"
#include "platform/core/Time.h"
#include "platform/core/World.h"
#include "platform/data/Reflection.h"

namespace {
// Advances the mixer with the game's frame time (the null backend needs it to end voices
// in headless runs; the device backend uses it to pace its queue).
class AudioService : public EngineService {
public:
    void PreLateUpdate(float dt) override { Audio::Update(dt); }
};
void EnsureService() {
    static AudioService service;
    static bool added = false;
    if (!added) {
        World::AddService(&service);
        added = true;
    }
}
}  // namespace

REGISTER_COMPONENT(AudioSource)
void AudioSource::Reflect(TypeBuilder<AudioSource>& t) {
    t.Field("clip", &AudioSource::clip)
        .Field("volume", &AudioSource::volume)
        .Field("loop", &AudioSource::loop)
        .Field("playOnAwake", &AudioSource::playOnAwake)
        .Field("mute", &AudioSource::mute);
    t.Method("Play", &AudioSource::Play);
    t.Method("Stop", &AudioSource::Stop);
}

// Also makes a new source when the mixer has forgotten the old one, as after Reset. Sending the
// volume on each play picks up values written straight to `volume` or `mute`.
void AudioSource::EnsureSource() {
    EnsureService();
    if (!Audio::Mixer().Exists(id_)) id_ = Audio::Mixer().CreateSource();
    Audio::Mixer().SetVolume(id_, mute ? 0.0f : volume);
}

void AudioSource::Play() {
    if (!clip) return;
    EnsureSource();
    Audio::Mixer().Play(id_, clip->Buffer(), loop);
}

void AudioSource::PlayOneShot(AudioClip* oneShot, float volumeScale) {
    if (!oneShot) return;
    EnsureSource();
    Audio::Mixer().PlayOneShot(id_, oneShot->Buffer(), volumeScale);
}

void AudioSource::Stop() {
    if (Audio::Mixer().Exists(id_)) Audio::Mixer().Stop(id_);
}

bool AudioSource::IsPlaying() const { return Audio::Mixer().Exists(id_) && Audio::Mixer().IsPlaying(id_); }

void AudioSource::SetVolume(float v) {
    volume = v;
    // Before the first play the value just waits in the field for EnsureSource. Muting sends 0 and
    // leaves the voices running, so IsPlaying stays true.
    if (Audio::Mixer().Exists(id_)) Audio::Mixer().SetVolume(id_, mute ? 0.0f : volume);
}

void AudioSource::SetMute(bool m) {
    mute = m;
    SetVolume(volume);
}

void AudioSource::OnEnable() {
    if (playOnAwake) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() {
    if (Audio::Mixer().Exists(id_)) Audio::Mixer().DestroySource(id_);
}
