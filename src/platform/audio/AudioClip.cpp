/*
 * Describes AudioClip and its tone layers to the level reader and turns a loaded clip into
 * samples. The field tables tie names in the data to members; OnLoaded then works from those
 * members and keeps the result in buffer_. Buffer and Length answer from it.
 */
#include "platform/audio/AudioClip.h"

#include <filesystem>

#include "platform/data/Levels.h"
#include "platform/data/Reflection.h"

template <>
struct EnumInfo<Waveform> {
    static constexpr bool defined = true;
    static const std::vector<std::string>& Names() {
        static const std::vector<std::string> names = {"Sine", "Square", "Triangle", "Saw", "Noise"};
        return names;
    }
};

// Tone layers read as records in data.
template <>
struct FieldTraits<ToneLayer> {
    static const std::vector<FieldInfo>& Fields() {
        // Filled once, on first use; later calls get the same table.
        static const std::vector<FieldInfo> fields = [] {
            std::vector<FieldInfo> f;
            RecordBuilder<ToneLayer> b(f);
            b.Field("wave", &ToneLayer::wave)
                .Field("frequency", &ToneLayer::frequency)
                .Field("endFrequency", &ToneLayer::endFrequency)
                .Field("delay", &ToneLayer::delay)
                .Field("duration", &ToneLayer::duration)
                .Field("attack", &ToneLayer::attack)
                .Field("decay", &ToneLayer::decay)
                .Field("sustain", &ToneLayer::sustain)
                .Field("release", &ToneLayer::release)
                .Field("volume", &ToneLayer::volume);
            return f;
        }();
        return fields;
    }
    static const char* Expected() { return "a tone layer {wave, frequency, duration, ...}"; }
    static bool Read(ToneLayer& out, const Value& v, ReadContext& ctx) {
        return reflect_detail::ReadRecord(&out, Fields(), v, ctx, Expected());
    }
    static void Copy(ToneLayer& d, const ToneLayer& s, CloneContext&) { d = s; }
};

REGISTER_ASSET(AudioClip)
void AudioClip::Reflect(TypeBuilder<AudioClip>& t) {
    t.Field("layers", &AudioClip::layers)
        .Field("volume", &AudioClip::volume)
        .Field("seed", &AudioClip::seed)
        .Field("wav", &AudioClip::wav);
}

void AudioClip::OnLoaded() {
    // A WAV path wins: layers, volume and seed are not used when one is given.
    if (!wav.empty()) {
        std::filesystem::path p(wav);
        // With "levels" as the folder, "assets/music.wav" becomes "levels/assets/music.wav"; an
        // absolute path is used as it is.
        if (p.is_relative()) p = std::filesystem::path(Levels::Folder()) / p;
        buffer_ = SoundBuffer::LoadWav(p.string());
    } else {
        SoundDesc desc;
        desc.layers = layers;
        desc.volume = volume;
        // A negative seed wraps: -1 becomes 4294967295.
        desc.seed = uint32_t(seed);
        buffer_ = SoundBuffer::Synthesize(Name(), desc);
    }
}

std::shared_ptr<const SoundBuffer> AudioClip::Buffer() const {
    // One empty buffer shared by every clip without samples, so callers need no null test.
    // AudioMixer starts no voice for it.
    static const auto silent = std::make_shared<const SoundBuffer>("silence", std::vector<float>{});
    return buffer_ ? buffer_ : silent;
}

float AudioClip::Length() const { return Buffer()->Length(); }
