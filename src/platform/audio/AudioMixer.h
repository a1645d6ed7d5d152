#pragma once
// The voices that are sounding and the sum of them. A sound source (what the game's
// AudioSource wraps) is a handle here: it owns one main voice, restarted by Play, and any
// number of one-shots that overlap it and each other.
//
// Thread-safe: the game calls in from the main thread while an audio device pulls Mix from
// its own thread.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class SoundBuffer;

struct AudioSourceId {
    uint32_t index = 0;       ///< slot in the mixer
    uint32_t generation = 0;  ///< 0 = no source; a destroyed slot's reuse gets a new one
    bool operator==(const AudioSourceId&) const = default;
    explicit operator bool() const { return generation != 0; }
};

class AudioMixer {
public:
    /// At most this many voices sound at once; a new voice beyond it replaces the oldest
    /// one-shot (or, with none left, the oldest voice).
    static constexpr int kMaxVoices = 32;

    AudioSourceId CreateSource();
    /// Stops what the source plays; its handle reads as gone afterwards.
    void DestroySource(AudioSourceId id);
    bool Exists(AudioSourceId id) const;

    /// 0..1, scales everything the source plays, including one-shots already sounding.
    void SetVolume(AudioSourceId id, float volume);
    float Volume(AudioSourceId id) const;

    /// Starts `clip` from its beginning on the source's main voice, cutting what that voice
    /// played. One-shots of the source go on.
    void Play(AudioSourceId id, std::shared_ptr<const SoundBuffer> clip, bool loop = false);
    /// Starts `clip` on a voice of its own, at `volumeScale` (0..1) of the source's volume.
    void PlayOneShot(AudioSourceId id, std::shared_ptr<const SoundBuffer> clip, float volumeScale = 1.0f);
    /// Stops the main voice and the one-shots of the source.
    void Stop(AudioSourceId id);
    /// True while any voice of the source sounds, one-shots included.
    bool IsPlaying(AudioSourceId id) const;
    /// Seconds into the clip of the source's main voice; 0 when it is not playing.
    float Time(AudioSourceId id) const;

    int VoiceCount() const;
    void SetMasterVolume(float volume);  ///< 0..1
    float MasterVolume() const;

    /// Writes the next `frames` mono samples (-1..1) of the mix and moves every voice on.
    void Mix(float* out, int frames);
    /// Moves every voice on by `frames` without producing sound (no device to feed).
    void Advance(int frames);
    /// Frames moved on so far by Mix and Advance together.
    int64_t FramesPlayed() const;

    /// Stops every voice, forgets every source and starts FramesPlayed from 0.
    void Reset();

private:
    struct Source {
        uint32_t generation = 1;
        bool alive = false;
        float volume = 1.0f;
    };
    struct Voice {
        std::shared_ptr<const SoundBuffer> clip;
        uint32_t source = 0;  ///< slot index
        float scale = 1.0f;
        bool loop = false;
        bool main = false;  ///< the source's Play voice, as opposed to a one-shot
        size_t cursor = 0;  ///< next sample
        uint64_t started = 0;
    };

    Source* Find(AudioSourceId id, const char* action);
    const Source* Find(AudioSourceId id) const;
    bool StartVoice(AudioSourceId id, std::shared_ptr<const SoundBuffer> clip, Voice voice, const char* action);
    void Run(float* out, int frames);

    mutable std::mutex mutex_;
    std::vector<Source> sources_;
    std::vector<uint32_t> freeSources_;
    std::vector<Voice> voices_;
    float master_ = 1.0f;
    uint64_t starts_ = 0;
    int64_t framesPlayed_ = 0;
};
