// Synthesised clips: length, waveform shapes, envelope, slides, layering and bad values.
#include "platform/audio/SoundBuffer.h"
#include "platform/audio/SoundSynth.h"
#include "platform/core/Log.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr int kRate = SoundBuffer::kSampleRate;

// A layer at full level from the first sample to the last: no envelope in the way.
ToneLayer Flat(Waveform wave, float frequency, float duration, float volume = 1.0f) {
    ToneLayer l;
    l.wave = wave;
    l.frequency = frequency;
    l.duration = duration;
    l.attack = 0;
    l.release = 0;
    l.volume = volume;
    return l;
}

int SignChanges(const std::vector<float>& s, size_t from, size_t to) {
    int n = 0;
    for (size_t i = from + 1; i < to; ++i)
        if ((s[i - 1] < 0) != (s[i] < 0)) ++n;
    return n;
}

TEST(SoundSynth, LengthIsTheLatestLayerEnd) {
    struct Case {
        std::vector<std::pair<float, float>> delayAndDuration;
        int samples;
    };
    const Case cases[] = {
        {{{0.0f, 0.1f}}, 4410},
        {{{0.0f, 0.25f}, {0.0f, 0.1f}}, 11025},
        {{{0.0f, 0.1f}, {0.3f, 0.2f}}, 22050},  // a gap of silence between the two
        {{{0.05f, 0.05f}}, 4410},                // silence before a delayed single layer
    };
    for (const Case& c : cases) {
        SoundDesc d;
        for (auto [delay, duration] : c.delayAndDuration) {
            ToneLayer l = Flat(Waveform::Sine, 440, duration);
            l.delay = delay;
            d.layers.push_back(l);
        }
        auto clip = SoundBuffer::Synthesize("len", d);
        EXPECT_EQ(clip->SampleCount(), c.samples);
        EXPECT_NEAR(clip->Length(), float(c.samples) / kRate, 1e-6f);
    }
}

TEST(SoundSynth, WaveformsHaveTheirShapeOverOnePeriod) {
    // 441 Hz is exactly 100 samples per period, so sample k sits at k% of a period. Square
    // and saw are probed away from their jumps, where rounding may fall either side.
    struct Case {
        Waveform wave;
        std::vector<std::pair<int, float>> samples;
    };
    const Case cases[] = {
        {Waveform::Sine, {{0, 0}, {25, 1}, {50, 0}, {75, -1}}},
        {Waveform::Square, {{10, 1}, {40, 1}, {60, -1}, {90, -1}}},
        {Waveform::Triangle, {{0, -1}, {25, 0}, {50, 1}, {75, 0}}},
        {Waveform::Saw, {{10, -0.8f}, {25, -0.5f}, {50, 0}, {75, 0.5f}}},
    };
    for (const Case& c : cases) {
        SoundDesc d;
        d.layers = {Flat(c.wave, 441, 0.1f)};
        const auto s = SoundSynth::Render(d, "shape");
        SCOPED_TRACE(int(c.wave));
        for (int period : {0, 20})  // the phase must not drift over many periods
            for (auto [k, value] : c.samples) EXPECT_NEAR(s[size_t(period * 100 + k)], value, 2e-3f) << k;
    }
}

TEST(SoundSynth, EnvelopeRisesFallsHoldsAndFades) {
    // A square wave is always +-1, so each sample's size is the envelope times the volume.
    ToneLayer l = Flat(Waveform::Square, 300, 0.2f, 0.8f);
    l.attack = 0.01f;
    l.decay = 0.02f;
    l.sustain = 0.5f;
    l.release = 0.04f;
    SoundDesc d;
    d.layers = {l};
    auto s = SoundSynth::Render(d, "env");
    ASSERT_EQ(s.size(), 8820u);
    auto level = [&](double t) { return std::fabs(s[size_t(std::lround(t * kRate))]); };
    EXPECT_EQ(level(0), 0.0f);
    EXPECT_NEAR(level(0.005), 0.5f * 0.8f, 1e-3f);   // halfway up the attack
    EXPECT_NEAR(level(0.01), 1.0f * 0.8f, 1e-3f);    // top
    EXPECT_NEAR(level(0.02), 0.75f * 0.8f, 1e-3f);   // halfway down the decay
    EXPECT_NEAR(level(0.1), 0.5f * 0.8f, 1e-3f);     // sustain
    EXPECT_NEAR(level(0.18), 0.25f * 0.8f, 1e-3f);   // halfway through the release
    EXPECT_LT(std::fabs(s.back()), 1e-3f);           // ends without a click
    float peak = 0;
    for (float v : s) peak = std::max(peak, std::fabs(v));
    EXPECT_NEAR(peak, 0.8f, 1e-3f);
}

TEST(SoundSynth, ReleaseLongerThanTheLayerFadesFromTheStart) {
    ToneLayer l = Flat(Waveform::Square, 300, 0.1f);
    l.release = 0.2f;
    SoundDesc d;
    d.layers = {l};
    auto s = SoundSynth::Render(d, "long release");
    EXPECT_NEAR(std::fabs(s[0]), 0.5f, 1e-3f);
    EXPECT_NEAR(std::fabs(s[2205]), 0.25f, 1e-3f);
}

TEST(SoundSynth, FrequencyHoldsOrSlides) {
    SoundDesc steady;
    steady.layers = {Flat(Waveform::Sine, 440, 1.0f)};
    auto s = SoundSynth::Render(steady, "steady");
    EXPECT_NEAR(SignChanges(s, 0, s.size()), 880, 2);

    ToneLayer up = Flat(Waveform::Sine, 200, 1.0f);
    up.endFrequency = 2000;
    SoundDesc slide;
    slide.layers = {up};
    s = SoundSynth::Render(slide, "slide");
    // First tenth averages 290 Hz, last tenth 1910 Hz: two sign changes per cycle.
    EXPECT_NEAR(SignChanges(s, 0, 4410), 58, 2);
    EXPECT_NEAR(SignChanges(s, s.size() - 4410, s.size()), 382, 2);
}

TEST(SoundSynth, LayersAddUpAndTheMixIsClamped) {
    ToneLayer low = Flat(Waveform::Square, 441, 0.1f, 0.25f);
    ToneLayer late = Flat(Waveform::Square, 441, 0.05f, 0.5f);
    late.delay = 0.05f;
    SoundDesc d;
    d.layers = {low, late};
    d.volume = 0.5f;
    auto s = SoundSynth::Render(d, "pair");
    EXPECT_NEAR(s[10], 0.125f, 1e-5f);         // only the first layer
    EXPECT_NEAR(s[2205 + 10], 0.375f, 1e-5f);  // both, in phase

    d.volume = 1.0f;
    d.layers = {Flat(Waveform::Square, 441, 0.1f, 0.8f), Flat(Waveform::Square, 441, 0.1f, 0.8f)};
    s = SoundSynth::Render(d, "loud");
    EXPECT_EQ(s[10], 1.0f);
    EXPECT_EQ(s[60], -1.0f);
}

TEST(SoundSynth, NoiseIsRepeatableFromItsSeed) {
    SoundDesc d;
    d.layers = {Flat(Waveform::Noise, 4000, 0.1f)};
    auto a = SoundSynth::Render(d, "noise");
    auto b = SoundSynth::Render(d, "noise");
    EXPECT_EQ(a, b);
    d.seed = 99;
    auto c = SoundSynth::Render(d, "noise");
    EXPECT_NE(a, c);

    float lo = 1, hi = -1;
    int changes = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        lo = std::min(lo, a[i]);
        hi = std::max(hi, a[i]);
        if (i && a[i] != a[i - 1]) ++changes;
    }
    EXPECT_GE(lo, -1.0f);
    EXPECT_LE(hi, 1.0f);
    EXPECT_GT(hi - lo, 1.0f);
    // A new value every half period of 4000 Hz: about 800 in 0.1 s.
    EXPECT_NEAR(changes, 800, 10);
}

TEST(SoundSynth, BadValuesAreReportedAndMadeSafe) {
    Log::Capture log;
    ToneLayer noFrequency = Flat(Waveform::Sine, 0, 0.1f);
    ToneLayer noDuration = Flat(Waveform::Sine, 440, -1);
    ToneLayer loud = Flat(Waveform::Square, 441, 0.1f, 3.0f);
    loud.sustain = 2.0f;
    SoundDesc d;
    d.layers = {noFrequency, noDuration, loud};
    auto clip = SoundBuffer::Synthesize("coin", d);
    EXPECT_TRUE(log.Contains("sound 'coin' layer 0: frequency must be > 0 Hz (got 0)"));
    EXPECT_TRUE(log.Contains("sound 'coin' layer 1: duration must be > 0 s (got -1)"));
    EXPECT_TRUE(log.Contains("sound 'coin' layer 2: volume 3 is outside 0..1; using 1"));
    EXPECT_TRUE(log.Contains("sound 'coin' layer 2: sustain 2 is outside 0..1; using 1"));
    EXPECT_EQ(clip->SampleCount(), 4410);
    EXPECT_NEAR(clip->Samples()[10], 1.0f, 1e-6f);

    log.Clear();
    ToneLayer endless = Flat(Waveform::Sine, 440, 1000);
    d.layers = {endless};
    EXPECT_EQ(SoundSynth::Render(d, "drone").size(), size_t(SoundSynth::kMaxSeconds * kRate));
    EXPECT_TRUE(log.Contains("sound 'drone' layer 0: duration 1000 is outside"));

    log.Clear();
    d.layers = {noFrequency};
    auto silent = SoundBuffer::Synthesize("hush", d);
    ASSERT_NE(silent, nullptr);
    EXPECT_EQ(silent->SampleCount(), 0);
    EXPECT_TRUE(log.Contains("sound 'hush' has no layer that can sound"));
    d.layers.clear();
    EXPECT_TRUE(SoundSynth::Render(d, "empty").empty());
}

TEST(SoundSynth, EachSoundIsMadeOnceHoweverOftenItIsAskedFor) {
    // Opening and checking a level folder more than once asks for its sounds each time.
    Log::Capture log;
    SoundDesc d;
    d.layers = {Flat(Waveform::Sine, 0, 0.1f), Flat(Waveform::Square, 660, 0.1f)};
    auto first = SoundBuffer::Synthesize("twice", d);
    auto again = SoundBuffer::Synthesize("twice", d);
    EXPECT_EQ(first, again) << "the same clip, not a second one alike";
    EXPECT_EQ(log.Count("sound 'twice' layer 0: frequency must be > 0 Hz"), 1) << "its problems said once";
    // Any other name or description is another sound.
    EXPECT_NE(SoundBuffer::Synthesize("twice again", d), first);
    d.layers[1].frequency = 880;
    auto other = SoundBuffer::Synthesize("twice", d);
    EXPECT_NE(other, first);
    EXPECT_NE(other->Samples(), first->Samples());
}

}  // namespace
