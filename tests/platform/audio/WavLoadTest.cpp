// WAV files in other formats come out as mono floats at the mixer's rate.
#include "platform/audio/SoundBuffer.h"
#include "platform/core/Log.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

void Put32(std::ofstream& f, uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); }
void Put16(std::ofstream& f, uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); }

// A 16-bit PCM WAV with the same left and right value in every frame.
void WriteStereoWav(const fs::path& path, int rate, int frames, int16_t left, int16_t right) {
    std::ofstream f(path, std::ios::binary);
    uint32_t data = uint32_t(frames) * 4;
    f.write("RIFF", 4);
    Put32(f, 36 + data);
    f.write("WAVEfmt ", 8);
    Put32(f, 16);
    Put16(f, 1);  // PCM
    Put16(f, 2);  // channels
    Put32(f, uint32_t(rate));
    Put32(f, uint32_t(rate) * 4);
    Put16(f, 4);
    Put16(f, 16);
    f.write("data", 4);
    Put32(f, data);
    for (int i = 0; i < frames; ++i) {
        Put16(f, uint16_t(left));
        Put16(f, uint16_t(right));
    }
}

class WavLoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("coffee_wav_" + std::to_string(getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
    Log::Capture log;
};

TEST_F(WavLoadTest, StereoAtAnotherRateBecomesMonoAt44100) {
    fs::path path = dir / "tone.wav";
    WriteStereoWav(path, 22050, 2205, 16384, 8192);  // 0.1 s, left 0.5 and right 0.25
    auto clip = SoundBuffer::LoadWav(path.string());
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->Name(), path.string());
    EXPECT_NEAR(clip->SampleCount(), 4410, 8);
    // Away from the edges, where resampling filters ring, every sample is the channels' mean.
    for (int i = 200; i < clip->SampleCount() - 200; ++i)
        ASSERT_NEAR(clip->Samples()[size_t(i)], 0.375f, 2e-3f) << i;
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(WavLoadTest, UnreadableFilesGiveNoClipAndSayWhy) {
    EXPECT_EQ(SoundBuffer::LoadWav((dir / "missing.wav").string()), nullptr);
    EXPECT_TRUE(log.Contains("cannot load '" + (dir / "missing.wav").string() + "'"));

    fs::path junk = dir / "junk.wav";
    std::ofstream(junk) << "this is not a sound";
    log.Clear();
    EXPECT_EQ(SoundBuffer::LoadWav(junk.string()), nullptr);
    EXPECT_EQ(log.Count("cannot load"), 1);
}

}  // namespace
