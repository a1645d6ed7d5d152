#pragma once
// A short sound described by a few numbers instead of a recording: one or more tone layers
// mixed together. Level data and code build these for clicks, coins and chimes.
#include <cstdint>
#include <vector>

enum class Waveform { Sine, Square, Triangle, Saw, Noise };

struct ToneLayer {
    Waveform wave = Waveform::Sine;
    float frequency = 440.0f;   ///< Hz at the layer's start, > 0
    float endFrequency = 0.0f;  ///< Hz reached at the layer's end (linear slide); 0 = no slide
    float delay = 0.0f;         ///< seconds from the clip's start to the layer's start, >= 0
    float duration = 0.2f;      ///< seconds, > 0 (at most SoundSynth::kMaxSeconds)
    float attack = 0.005f;      ///< seconds rising from silence to full level, >= 0
    float decay = 0.0f;         ///< seconds falling from full level to `sustain`, >= 0
    float sustain = 1.0f;       ///< level held after the decay, 0..1
    float release = 0.05f;      ///< seconds fading to silence at the layer's end, >= 0
    float volume = 1.0f;        ///< 0..1
    bool operator==(const ToneLayer&) const = default;
};

struct SoundDesc {
    std::vector<ToneLayer> layers;
    float volume = 1.0f;  ///< applied to the mix of all layers, 0..1
    uint32_t seed = 1;    ///< noise layers draw from this, so a sound is the same every run
    bool operator==(const SoundDesc&) const = default;
};
