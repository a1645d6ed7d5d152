/*
 * Makes one object the sound player for the whole run and sends each clip to one of two audio
 * sources. Awake adds those sources to the object, so it must have run before PlayClip can sound.
 */
#include "ui/SharedUI/HyperAudioManager.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/data/Reflection.h"
#include "ui/SharedUI/Settings.h"

namespace SharedUI {

REGISTER_COMPONENT(HyperAudioManager)
void HyperAudioManager::Reflect(TypeBuilder<HyperAudioManager>&) {}

void HyperAudioManager::Awake() {
    // A later copy leaves here, before it takes over the pointer or adds sources.
    if (instance && instance.Get() != this) {
        GameObject::Destroy(gameObject());
        return;
    }
    instance = this;
    SceneManager::DontDestroyOnLoad(gameObject());
    musicSource = gameObject()->AddComponent<AudioSource>();
    musicSource->loop = true;
    sfxSource = gameObject()->AddComponent<AudioSource>();
}

void HyperAudioManager::OnDestroy() {
    // A duplicate is destroyed too, and must not clear the pointer to the player that stays.
    if (instance.Get() == this) instance = nullptr;
}

void HyperAudioManager::PlayClip(AudioClip* targetClip, ClipType clipType, float volume) {
    if (clipType != ClipType::sfx && clipType != ClipType::music) {
        Log::Error(">>> ERROR : clip type has NO audioSource");
        return;
    }
    if (!targetClip) {
        Log::Error("HyperAudioManager: PlayClip on " + gameObject()->Name() + " without a clip");
        return;
    }
    volume = std::clamp(volume, 0.0f, 1.0f);
    if (clipType == ClipType::sfx) {
        // The switch is read for each effect: turning it off keeps new ones from starting and
        // leaves those already sounding alone.
        if (!Settings::IsSFXOn() || !sfxSource) return;
        sfxSource->PlayOneShot(targetClip);
        sfxSource->SetVolume(volume);
        return;
    }
    if (!musicSource) return;
    musicSource->clip = targetClip;
    musicSource->Play();
    musicSource->SetVolume(volume);
}

}  // namespace SharedUI
