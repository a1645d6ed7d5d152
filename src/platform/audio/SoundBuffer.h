#pragma once
// A sound ready to play: mono float samples at kSampleRate, made by the synthesiser or read
// from a WAV file. Clips never change once made and are shared by everything that plays
// them (a voice keeps its clip alive until it ends).
#include "platform/audio/SoundDesc.h"

#include <memory>
#include <string>
#include <vector>

class SoundBuffer {
public:
    static constexpr int kSampleRate = 44100;  ///< frames per second of every clip and the mixer

    SoundBuffer(std::string name, std::vector<float> samples);

    /// Never null: a description with nothing that can sound gives a silent, empty clip
    /// (and the reasons in the log). The same name and description give the same clip,
    /// made (and its problems logged) the first time only.
    static std::shared_ptr<const SoundBuffer> Synthesize(std::string name, const SoundDesc& desc);
    /// Any WAV SDL reads (PCM 8/16/32-bit, float, IMA/MS ADPCM...), mixed down to mono and
    /// resampled. Null, with the reason logged, when the file cannot be read.
    static std::shared_ptr<const SoundBuffer> LoadWav(const std::string& path);

    const std::string& Name() const { return name_; }
    const std::vector<float>& Samples() const { return samples_; }  ///< -1..1
    int SampleCount() const { return static_cast<int>(samples_.size()); }
    float Length() const { return float(samples_.size()) / float(kSampleRate); }  ///< seconds

private:
    std::string name_;
    std::vector<float> samples_;
};
