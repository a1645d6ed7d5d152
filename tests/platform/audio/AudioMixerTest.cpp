// The mixer: sources, Play versus PlayOneShot, loops, volumes, voice limit, stale handles.
#include "platform/audio/SoundBuffer.h"
#include "platform/audio/AudioMixer.h"
#include "platform/core/Log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// A clip of `frames` samples all at `level`, so mixed output shows gains directly.
std::shared_ptr<const SoundBuffer> Constant(float level, int frames, std::string name = "dc") {
    return std::make_shared<const SoundBuffer>(std::move(name), std::vector<float>(size_t(frames), level));
}

class AudioMixerTest : public ::testing::Test {
protected:
    std::vector<float> Mix(int frames) {
        std::vector<float> out(size_t(frames), 123.0f);  // Mix must overwrite, not add
        mixer.Mix(out.data(), frames);
        return out;
    }

    AudioMixer mixer;
    AudioSourceId source = mixer.CreateSource();
    Log::Capture log;
};

TEST_F(AudioMixerTest, OneShotsOverlapAndEndOnTheirOwn) {
    auto clip = Constant(0.25f, 100);
    mixer.PlayOneShot(source, clip);
    mixer.Advance(40);
    mixer.PlayOneShot(source, clip);
    EXPECT_EQ(mixer.VoiceCount(), 2);
    auto out = Mix(80);
    EXPECT_FLOAT_EQ(out[0], 0.5f);    // both
    EXPECT_FLOAT_EQ(out[59], 0.5f);
    EXPECT_FLOAT_EQ(out[60], 0.25f);  // the first one has ended
    EXPECT_TRUE(mixer.IsPlaying(source));
    EXPECT_EQ(mixer.VoiceCount(), 1);
    Mix(20);
    EXPECT_FALSE(mixer.IsPlaying(source));
    EXPECT_EQ(mixer.VoiceCount(), 0);
}

TEST_F(AudioMixerTest, PlayRestartsTheMainVoiceAndLeavesOneShotsAlone) {
    auto music = Constant(0.1f, 1000, "music");
    auto ding = Constant(0.2f, 1000, "ding");
    mixer.Play(source, music);
    mixer.PlayOneShot(source, ding);
    mixer.Advance(600);
    EXPECT_NEAR(mixer.Time(source), 600.0f / SoundBuffer::kSampleRate, 1e-7f);
    mixer.Play(source, music);
    EXPECT_EQ(mixer.Time(source), 0.0f);
    EXPECT_EQ(mixer.VoiceCount(), 2);
    auto out = Mix(500);
    EXPECT_FLOAT_EQ(out[0], 0.3f);
    EXPECT_FLOAT_EQ(out[399], 0.3f);
    EXPECT_FLOAT_EQ(out[400], 0.1f);  // the one-shot ran out; the restarted voice goes on
}

TEST_F(AudioMixerTest, StopSilencesTheWholeSourceOnly) {
    AudioSourceId other = mixer.CreateSource();
    auto clip = Constant(0.5f, 1000);
    mixer.Play(source, clip, true);
    mixer.PlayOneShot(source, clip);
    mixer.PlayOneShot(other, clip);
    mixer.Stop(source);
    EXPECT_FALSE(mixer.IsPlaying(source));
    EXPECT_TRUE(mixer.IsPlaying(other));
    EXPECT_EQ(mixer.VoiceCount(), 1);
}

TEST_F(AudioMixerTest, LoopsWrapUntilStopped) {
    std::vector<float> ramp = {0.1f, 0.2f, 0.3f};
    mixer.Play(source, std::make_shared<const SoundBuffer>("ramp", ramp), true);
    auto out = Mix(7);
    EXPECT_EQ(out, (std::vector<float>{0.1f, 0.2f, 0.3f, 0.1f, 0.2f, 0.3f, 0.1f}));
    mixer.Advance(3 * 1000 + 1);  // lands on the same place in the loop after skipping
    EXPECT_FLOAT_EQ(Mix(1)[0], 0.3f);
    EXPECT_TRUE(mixer.IsPlaying(source));
    mixer.Stop(source);
    EXPECT_EQ(Mix(1)[0], 0.0f);
}

TEST_F(AudioMixerTest, GainIsMasterTimesSourceTimesOneShot) {
    mixer.PlayOneShot(source, Constant(0.8f, 100), 0.5f);
    mixer.SetVolume(source, 0.5f);
    mixer.SetMasterVolume(0.5f);
    EXPECT_FLOAT_EQ(Mix(1)[0], 0.1f);
    mixer.SetVolume(source, 1.0f);  // reaches a voice already sounding
    EXPECT_FLOAT_EQ(Mix(1)[0], 0.2f);
}

TEST_F(AudioMixerTest, LoudMixesAreClamped) {
    for (int i = 0; i < 3; ++i) mixer.PlayOneShot(source, Constant(0.6f, 10));
    mixer.PlayOneShot(mixer.CreateSource(), Constant(-0.9f, 20));
    auto out = Mix(20);
    EXPECT_FLOAT_EQ(out[0], 0.9f);
    EXPECT_FLOAT_EQ(out[15], -0.9f);
    mixer.PlayOneShot(source, Constant(-0.7f, 10));
    mixer.PlayOneShot(source, Constant(-0.7f, 10));
    EXPECT_EQ(Mix(1)[0], -1.0f);
}

TEST_F(AudioMixerTest, VoiceLimitDropsTheOldestOneShotFirst) {
    mixer.Play(source, Constant(0.0f, 10000, "music"), true);
    std::vector<std::shared_ptr<const SoundBuffer>> shots;
    for (int i = 0; i < AudioMixer::kMaxVoices; ++i) {
        shots.push_back(Constant(0.0f, 10000, "shot" + std::to_string(i)));
        mixer.PlayOneShot(source, shots.back());
    }
    EXPECT_EQ(mixer.VoiceCount(), AudioMixer::kMaxVoices);
    // The first shot's voice is gone (its clip has no holder but us), the music stays.
    EXPECT_EQ(shots[0].use_count(), 1);
    EXPECT_EQ(shots[1].use_count(), 2);
    mixer.Advance(100);
    EXPECT_NEAR(mixer.Time(source), 100.0f / SoundBuffer::kSampleRate, 1e-7f);
    mixer.Advance(20000);
    EXPECT_EQ(mixer.VoiceCount(), 1);  // only the looping music is left
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(AudioMixerTest, DestroyedSourcesAreGoneForGood) {
    auto clip = Constant(0.5f, 100);
    mixer.Play(source, clip);
    mixer.DestroySource(source);
    EXPECT_FALSE(mixer.Exists(source));
    EXPECT_FALSE(mixer.IsPlaying(source));
    EXPECT_EQ(mixer.VoiceCount(), 0);

    // The slot is reused; the old handle must not reach the new source.
    AudioSourceId reused = mixer.CreateSource();
    EXPECT_EQ(reused.index, source.index);
    EXPECT_NE(reused, source);
    mixer.Play(reused, clip);
    mixer.Stop(source);
    mixer.Play(source, clip);
    EXPECT_TRUE(mixer.IsPlaying(reused));
    EXPECT_EQ(mixer.VoiceCount(), 1);
    EXPECT_EQ(log.Count("does not exist"), 2);

    mixer.DestroySource(source);  // twice is harmless
    EXPECT_TRUE(mixer.Exists(reused));
    EXPECT_FALSE(mixer.Exists(AudioSourceId{}));
}

TEST_F(AudioMixerTest, BadArgumentsAreReported) {
    mixer.Play(source, nullptr);
    EXPECT_TRUE(log.Contains("Play without a clip"));
    mixer.PlayOneShot(source, Constant(0.5f, 10), 4.0f);
    EXPECT_TRUE(log.Contains("one-shot volume 4 is outside 0..1; using 1"));
    EXPECT_FLOAT_EQ(Mix(1)[0], 0.5f);
    mixer.SetVolume(source, -2.0f);
    EXPECT_EQ(mixer.Volume(source), 0.0f);
    mixer.SetMasterVolume(std::nanf(""));
    EXPECT_EQ(mixer.MasterVolume(), 0.0f);
    EXPECT_EQ(log.Lines().size(), 4u);

    // An empty clip is not an error at play time (it was reported when made): it just ends.
    AudioSourceId quiet = mixer.CreateSource();
    mixer.Play(quiet, Constant(0.5f, 0));
    EXPECT_FALSE(mixer.IsPlaying(quiet));
    EXPECT_EQ(log.Lines().size(), 4u);
}

TEST_F(AudioMixerTest, ResetForgetsEverything) {
    mixer.Play(source, Constant(0.5f, 100), true);
    mixer.SetMasterVolume(0.3f);
    mixer.Advance(50);
    mixer.Reset();
    EXPECT_EQ(mixer.VoiceCount(), 0);
    EXPECT_EQ(mixer.FramesPlayed(), 0);
    EXPECT_FALSE(mixer.Exists(source));
    EXPECT_EQ(mixer.MasterVolume(), 1.0f);
    AudioSourceId fresh = mixer.CreateSource();
    EXPECT_NE(fresh, source);
}

}  // namespace
