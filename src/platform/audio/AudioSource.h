#pragma once
// Plays clips from an object: one main voice (Play restarts it) and any number of
// overlapping one-shots. A music source loops; an effects source fires one-shots.
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioMixer.h"
#include "platform/core/Component.h"

class AudioSource : public Component {
    COFFEE_COMPONENT(AudioSource, Component)

    Ref<AudioClip> clip;
    float volume = 1.0f;       ///< 0..1
    bool loop = false;
    bool playOnAwake = false;  ///< plays `clip` each time the source is enabled
    bool mute = false;

    void Play();
    void PlayOneShot(AudioClip* oneShot, float volumeScale = 1.0f);
    void Stop();
    bool IsPlaying() const;
    void SetVolume(float v);
    void SetMute(bool m);

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void EnsureSource();
    AudioSourceId id_{};
};
