/*
 * Turns a sound description into samples in three passes: each layer is copied and checked, the
 * output is sized to the latest layer end, and the layers are added into it one after another. The
 * overall volume and the limit to -1..1 come last, on the finished sum. One noise state runs
 * through all layers, so their order affects the result.
 */
#include "platform/audio/SoundSynth.h"

#include "platform/audio/SoundBuffer.h"
#include "platform/audio/AudioNumber.h"
#include "platform/core/Log.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

class LayerChecker {
public:
    LayerChecker(std::string_view sound, int index) : sound_(sound), index_(index) {}

    void Report(const std::string& what) const {
        std::string where = index_ >= 0 ? " layer " + std::to_string(index_) : std::string();
        Log::Error("audio: sound '" + std::string(sound_) + "'" + where + ": " + what);
    }
    // Keeps `v` within [lo, hi], reporting a value outside (or not a number).
    float Clamp(float v, float lo, float hi, const char* field) const {
        if (std::isfinite(v) && v >= lo && v <= hi) return v;
        // Infinity and NaN both become `lo`, so an infinite volume gives 0, not 1.
        float fixed = std::isfinite(v) ? std::clamp(v, lo, hi) : lo;
        Report(std::string(field) + " " + AudioNumber(v) + " is outside " + AudioNumber(lo) + ".." + AudioNumber(hi) + "; using " +
               AudioNumber(fixed));
        return fixed;
    }

private:
    std::string_view sound_;
    int index_;
};

// The layer with every value in range, or false when it cannot sound.
bool CheckLayer(ToneLayer& l, const LayerChecker& check) {
    if (!std::isfinite(l.frequency) || l.frequency <= 0) {
        check.Report("frequency must be > 0 Hz (got " + AudioNumber(l.frequency) + "); layer skipped");
        return false;
    }
    if (!std::isfinite(l.duration) || l.duration <= 0) {
        check.Report("duration must be > 0 s (got " + AudioNumber(l.duration) + "); layer skipped");
        return false;
    }
    constexpr float kHuge = 1e9f;
    l.endFrequency = check.Clamp(l.endFrequency, 0, kHuge, "endFrequency");
    // The delay must be settled first because it limits the duration: delay 29 and duration 5
    // leave 1 second. A delay of 30 or more leaves 0, and the final test then drops the layer.
    l.delay = check.Clamp(l.delay, 0, SoundSynth::kMaxSeconds, "delay");
    l.duration = check.Clamp(l.duration, 0, SoundSynth::kMaxSeconds - l.delay, "duration");
    l.attack = check.Clamp(l.attack, 0, kHuge, "attack");
    l.decay = check.Clamp(l.decay, 0, kHuge, "decay");
    l.sustain = check.Clamp(l.sustain, 0, 1, "sustain");
    l.release = check.Clamp(l.release, 0, kHuge, "release");
    l.volume = check.Clamp(l.volume, 0, 1, "volume");
    return l.duration > 0;
}

// With attack 0.1, decay 0.1, sustain 0.5, release 0.1 and duration 0.2, t = 0.15 is halfway down
// the decay, level 0.75; the fade (0.2 - 0.15) / 0.1 halves that to 0.375.
float Envelope(const ToneLayer& l, float t) {
    float level;
    if (l.attack > 0 && t < l.attack) {
        level = t / l.attack;
    } else if (l.decay > 0 && t < l.attack + l.decay) {
        level = 1.0f + (l.sustain - 1.0f) * ((t - l.attack) / l.decay);
    } else {
        level = l.sustain;
    }
    if (l.release > 0) level *= std::min(1.0f, (l.duration - t) / l.release);
    return std::max(level, 0.0f);
}

// xorshift32: tiny, fast and the same on every machine, which std::uniform_*_distribution is not.
float NextNoise(uint32_t& state) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    // Maps the 32-bit state to -1..1; a seed of 1 becomes 270369, which gives about -0.9999.
    return float(state) / 2147483648.0f - 1.0f;
}

void RenderLayer(const ToneLayer& l, uint32_t& noise, std::vector<float>& out) {
    constexpr double rate = SoundBuffer::kSampleRate;
    size_t start = size_t(std::lround(l.delay * rate));
    // Delay and duration are rounded apart, so their sum can pass the end of `out`: 10.5 and 20.5
    // frames round to 11 and 21, but the buffer holds 31, so `count` is cut to 20. The inner min
    // keeps the unsigned subtraction from wrapping.
    size_t count = std::min(size_t(std::lround(l.duration * rate)), out.size() - std::min(start, out.size()));
    float endFrequency = l.endFrequency > 0 ? l.endFrequency : l.frequency;
    double phase = 0;  // cycles, 0..1
    // Drawn for tonal layers too, so adding any layer changes the noise of the layers after it.
    float held = NextNoise(noise);
    for (size_t i = 0; i < count; ++i) {
        float t = float(double(i) / rate);
        float f = l.frequency + (endFrequency - l.frequency) * float(double(i) / double(count));
        float p = float(phase);
        float v = 0;
        switch (l.wave) {
            case Waveform::Sine: v = std::sin(2.0f * 3.14159265358979f * p); break;
            case Waveform::Square: v = p < 0.5f ? 1.0f : -1.0f; break;
            case Waveform::Triangle: v = 1.0f - 4.0f * std::fabs(p - 0.5f); break;
            case Waveform::Saw: v = 2.0f * p - 1.0f; break;
            case Waveform::Noise: v = held; break;
        }
        out[start + i] += v * Envelope(l, t) * l.volume;
        // At 441 Hz each step is 0.01 cycle, so a cycle takes 100 samples and noise changes about
        // every 50. Taking off the floor below, not 1, also handles steps longer than a cycle.
        double next = phase + f / rate;
        // Noise moves on at every half period crossed.
        if (l.wave == Waveform::Noise && std::floor(next * 2) != std::floor(phase * 2)) held = NextNoise(noise);
        phase = next - std::floor(next);
    }
}

}  // namespace

std::vector<float> SoundSynth::Render(const SoundDesc& desc, std::string_view name) {
    std::vector<ToneLayer> layers;
    for (size_t i = 0; i < desc.layers.size(); ++i) {
        ToneLayer l = desc.layers[i];
        if (CheckLayer(l, LayerChecker(name, int(i)))) layers.push_back(l);
    }
    if (layers.empty()) {
        Log::Error("audio: sound '" + std::string(name) + "' has no layer that can sound; it is silent");
        return {};
    }
    float volume = LayerChecker(name, -1).Clamp(desc.volume, 0, 1, "volume");

    float seconds = 0;
    for (const ToneLayer& l : layers) seconds = std::max(seconds, l.delay + l.duration);
    std::vector<float> out(size_t(std::lround(double(seconds) * SoundBuffer::kSampleRate)), 0.0f);

    uint32_t noise = desc.seed != 0 ? desc.seed : 1;  // xorshift never leaves 0
    for (const ToneLayer& l : layers) RenderLayer(l, noise, out);
    // Layers may add up past full level: a sum of 1.6 passes as 0.8 at volume 0.5 but is cut to 1
    // at volume 1.
    for (float& s : out) s = std::clamp(s * volume, -1.0f, 1.0f);
    return out;
}
