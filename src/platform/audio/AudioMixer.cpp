/*
 * Mixes the voices of all sound sources into one stream of samples. Sources live in reusable
 * slots, and an id pairs a slot's index with its generation, so an old id stops matching once the
 * slot is given up. Play and PlayOneShot add voices through StartVoice; Run moves them on, either
 * adding them to a buffer for Mix or only keeping time for Advance. Find, StartVoice and Run take
 * no lock themselves: their callers hold mutex_.
 */
#include "platform/audio/AudioMixer.h"

#include "platform/audio/SoundBuffer.h"
#include "platform/audio/AudioNumber.h"
#include "platform/core/Log.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace {
// Out-of-range values go to the nearer end, 1.5 to 1 and -0.2 to 0, but NaN and both infinities
// become 0, so a broken number is silent and not loud.
float Volume01(float v, const char* what) {
    if (std::isfinite(v) && v >= 0 && v <= 1) return v;
    float fixed = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
    Log::Error(std::string("audio: ") + what + " " + AudioNumber(v) + " is outside 0..1; using " +
               AudioNumber(fixed));
    return fixed;
}
}  // namespace

AudioSourceId AudioMixer::CreateSource() {
    std::lock_guard lock(mutex_);
    uint32_t index;
    if (!freeSources_.empty()) {
        index = freeSources_.back();
        freeSources_.pop_back();
    } else {
        index = static_cast<uint32_t>(sources_.size());
        sources_.emplace_back();
    }
    Source& s = sources_[index];
    s.alive = true;
    // A reused slot still has its last owner's volume.
    s.volume = 1.0f;
    return {index, s.generation};
}

void AudioMixer::DestroySource(AudioSourceId id) {
    std::lock_guard lock(mutex_);
    Source* s = const_cast<Source*>(Find(id));
    if (!s) return;  // destroying twice is harmless
    // A voice knows its source by index alone, so one left behind would play on under the next
    // source given this slot.
    std::erase_if(voices_, [&](const Voice& v) { return v.source == id.index; });
    s->alive = false;
    // Makes the ids already handed out stale. Generation 0 is skipped because Find takes it to
    // mean no source.
    if (++s->generation == 0) s->generation = 1;
    freeSources_.push_back(id.index);
}

bool AudioMixer::Exists(AudioSourceId id) const {
    std::lock_guard lock(mutex_);
    return Find(id) != nullptr;
}

const AudioMixer::Source* AudioMixer::Find(AudioSourceId id) const {
    if (id.generation == 0 || id.index >= sources_.size()) return nullptr;
    const Source& s = sources_[id.index];
    return s.alive && s.generation == id.generation ? &s : nullptr;
}

AudioMixer::Source* AudioMixer::Find(AudioSourceId id, const char* action) {
    // as_const picks the overload that does not log.
    Source* s = const_cast<Source*>(std::as_const(*this).Find(id));
    if (!s)
        Log::Error(std::string("audio: ") + action + " on sound source " + std::to_string(id.index) + "/" +
                   std::to_string(id.generation) + ", which does not exist (destroyed or never made)");
    return s;
}

void AudioMixer::SetVolume(AudioSourceId id, float volume) {
    std::lock_guard lock(mutex_);
    if (Source* s = Find(id, "SetVolume")) s->volume = Volume01(volume, "source volume");
}

float AudioMixer::Volume(AudioSourceId id) const {
    std::lock_guard lock(mutex_);
    const Source* s = Find(id);
    return s ? s->volume : 0.0f;
}

bool AudioMixer::StartVoice(AudioSourceId id, std::shared_ptr<const SoundBuffer> clip, Voice voice,
                            const char* action) {
    // Every refusal comes before the voice limit is looked at, so a call that starts nothing never
    // costs another voice its place.
    if (!Find(id, action)) return false;
    if (!clip) {
        Log::Error(std::string("audio: ") + action + " without a clip");
        return false;
    }
    if (clip->SampleCount() == 0) return false;  // silent clip: nothing to hear, already logged when made
    if (voices_.size() >= size_t(kMaxVoices)) {
        // At the limit the oldest one-shot makes room, and a main voice only when there are no
        // one-shots. With a main voice started 3rd and one-shots 5th and 7th, the 5th goes.
        auto oldest = voices_.end();
        for (auto it = voices_.begin(); it != voices_.end(); ++it)
            if (!it->main && (oldest == voices_.end() || it->started < oldest->started)) oldest = it;
        if (oldest == voices_.end())
            oldest = std::min_element(voices_.begin(), voices_.end(),
                                      [](const Voice& a, const Voice& b) { return a.started < b.started; });
        voices_.erase(oldest);
    }
    voice.clip = std::move(clip);
    voice.source = id.index;
    voice.started = ++starts_;
    voices_.push_back(std::move(voice));
    return true;
}

void AudioMixer::Play(AudioSourceId id, std::shared_ptr<const SoundBuffer> clip, bool loop) {
    std::lock_guard lock(mutex_);
    // Replaces the source's main voice and leaves its one-shots playing. The quiet Find is used
    // because StartVoice logs an unknown id itself. The old voice ends even if the new clip is
    // then refused.
    if (Find(id)) std::erase_if(voices_, [&](const Voice& v) { return v.main && v.source == id.index; });
    Voice v;
    v.loop = loop;
    v.main = true;
    StartVoice(id, std::move(clip), std::move(v), "Play");
}

void AudioMixer::PlayOneShot(AudioSourceId id, std::shared_ptr<const SoundBuffer> clip, float volumeScale) {
    std::lock_guard lock(mutex_);
    Voice v;
    v.scale = Volume01(volumeScale, "one-shot volume");
    StartVoice(id, std::move(clip), std::move(v), "PlayOneShot");
}

void AudioMixer::Stop(AudioSourceId id) {
    std::lock_guard lock(mutex_);
    if (Find(id, "Stop")) std::erase_if(voices_, [&](const Voice& v) { return v.source == id.index; });
}

bool AudioMixer::IsPlaying(AudioSourceId id) const {
    std::lock_guard lock(mutex_);
    if (!Find(id)) return false;
    return std::any_of(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.source == id.index; });
}

// Position of the main voice only, in seconds; a loop counts from 0 again on each round.
float AudioMixer::Time(AudioSourceId id) const {
    std::lock_guard lock(mutex_);
    if (!Find(id)) return 0.0f;
    for (const Voice& v : voices_)
        if (v.main && v.source == id.index) return float(v.cursor) / float(SoundBuffer::kSampleRate);
    return 0.0f;
}

int AudioMixer::VoiceCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(voices_.size());
}

void AudioMixer::SetMasterVolume(float volume) {
    std::lock_guard lock(mutex_);
    master_ = Volume01(volume, "master volume");
}

float AudioMixer::MasterVolume() const {
    std::lock_guard lock(mutex_);
    return master_;
}

// A null `out` moves the voices on without mixing, so they end just as they would when heard.
void AudioMixer::Run(float* out, int frames) {
    if (frames <= 0) return;
    if (out) std::fill(out, out + frames, 0.0f);
    for (Voice& v : voices_) {
        const std::vector<float>& samples = v.clip->Samples();
        if (!out) {
            size_t end = v.cursor + size_t(frames);
            // A 100-sample loop at 90 moved on by 30 lands on 20; without looping it stops at 100
            // and is removed below. The remainder needs a clip that is not empty, which StartVoice
            // sees to.
            v.cursor = v.loop ? end % samples.size() : std::min(end, samples.size());
            continue;
        }
        float gain = master_ * sources_[v.source].volume * v.scale;
        for (int i = 0; i < frames; ++i) {
            if (v.cursor >= samples.size()) {
                if (!v.loop) break;
                v.cursor = 0;
            }
            out[i] += samples[v.cursor++] * gain;
        }
    }
    // Removed after the loop, since erasing would upset the iteration. A loop may rest at its end
    // here; it wraps before its next sample is read.
    std::erase_if(voices_, [](const Voice& v) { return !v.loop && v.cursor >= v.clip->Samples().size(); });
    // Clamped once all voices are summed: 0.8 + 0.7 - 0.6 gives 0.9, where clamping after each
    // voice would give 0.4.
    if (out)
        for (int i = 0; i < frames; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
    framesPlayed_ += frames;
}

void AudioMixer::Mix(float* out, int frames) {
    std::lock_guard lock(mutex_);
    Run(out, frames);
}

void AudioMixer::Advance(int frames) {
    std::lock_guard lock(mutex_);
    Run(nullptr, frames);
}

int64_t AudioMixer::FramesPlayed() const {
    std::lock_guard lock(mutex_);
    return framesPlayed_;
}

void AudioMixer::Reset() {
    std::lock_guard lock(mutex_);
    voices_.clear();
    for (Source& s : sources_) {
        // Only live slots need a new generation; destroyed ones got theirs in DestroySource.
        if (s.alive && ++s.generation == 0) s.generation = 1;
        s.alive = false;
    }
    freeSources_.clear();
    // Pushed from the highest index down, so CreateSource, which takes from the back, hands out
    // slot 0 first.
    for (uint32_t i = static_cast<uint32_t>(sources_.size()); i-- > 0;) freeSources_.push_back(i);
    master_ = 1.0f;
    framesPlayed_ = 0;
}
