// The facade on each backend: the null one keeping time, no device at all, SDL's dummy
// driver running the callback, and the disk driver capturing what was mixed.
#include "platform/audio/Audio.h"
#include "platform/audio/SoundBuffer.h"
#include "platform/audio/NullAudio.h"
#include "platform/core/Log.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

// Sets an environment variable for one test and puts the old value back.
class EnvVar {
public:
    EnvVar(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~EnvVar() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// Polls `done` until it holds; the limit only keeps a broken device from hanging the run.
bool WaitFor(const std::function<bool()>& done) {
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

std::shared_ptr<const SoundBuffer> Beep(float seconds, float volume = 1.0f) {
    ToneLayer l;
    l.wave = Waveform::Square;
    l.frequency = 441;
    l.duration = seconds;
    l.attack = 0;
    l.release = 0;
    l.volume = volume;
    SoundDesc d;
    d.layers = {l};
    return SoundBuffer::Synthesize("beep", d);
}

class AudioBackendTest : public ::testing::Test {
protected:
    void TearDown() override { Audio::Shutdown(); }
    Log::Capture log;
};

TEST_F(AudioBackendTest, NullBackendEndsAClipAfterItsLengthInGameTime) {
    Audio::Start(false);
    EXPECT_FALSE(Audio::HasDevice());
    EXPECT_EQ(Audio::BackendName(), "none");
    AudioSourceId s = Audio::Mixer().CreateSource();
    Audio::Mixer().Play(s, Beep(0.5f));
    // 0.5 s at 60 frames per second is exactly 30 frames: no drift from rounding.
    for (int frame = 1; frame <= 29; ++frame) Audio::Update(1.0 / 60.0);
    EXPECT_TRUE(Audio::Mixer().IsPlaying(s));
    Audio::Update(1.0 / 60.0);
    EXPECT_FALSE(Audio::Mixer().IsPlaying(s));
    EXPECT_EQ(Audio::Mixer().FramesPlayed(), 22050);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(AudioBackendTest, NullBackendCarriesPartFramesAcrossUpdates) {
    AudioMixer mixer;
    NullAudio null;
    std::string unused;
    ASSERT_TRUE(null.Open(mixer, unused));
    for (int i = 0; i < 700; ++i) null.Advance(1.0 / 70.0);  // 630 frames each, exactly
    EXPECT_EQ(mixer.FramesPlayed(), 441000);
    for (int i = 0; i < 1000; ++i) null.Advance(1.0 / 7000.0);  // 6.3 frames each
    EXPECT_EQ(mixer.FramesPlayed(), 441000 + 6300);
    null.Advance(-1.0);
    EXPECT_EQ(mixer.FramesPlayed(), 441000 + 6300);
}

TEST_F(AudioBackendTest, NoSoundDeviceIsLoggedOnceAndTheGameGoesOnSilently) {
    EnvVar driver("SDL_AUDIODRIVER", "no_such_audio_driver");
    AudioSourceId early = Audio::Mixer().CreateSource();
    Audio::Start(true);
    EXPECT_FALSE(Audio::HasDevice());
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, Log::Level::Info);
    EXPECT_NE(log.Lines()[0].text.find("no sound device"), std::string::npos);
    EXPECT_NE(log.Lines()[0].text.find("no_such_audio_driver"), std::string::npos);

    // Sources made before Start survive it, and voices still keep game time.
    EXPECT_TRUE(Audio::Mixer().Exists(early));
    AudioSourceId s = Audio::Mixer().CreateSource();
    for (int i = 0; i < 5; ++i) Audio::Mixer().PlayOneShot(s, Beep(0.1f));
    Audio::Mixer().Play(early, Beep(0.2f));
    Audio::Update(0.15);
    EXPECT_FALSE(Audio::Mixer().IsPlaying(s));
    EXPECT_TRUE(Audio::Mixer().IsPlaying(early));
    Audio::Update(0.1);
    EXPECT_FALSE(Audio::Mixer().IsPlaying(early));
    EXPECT_EQ(log.Lines().size(), 1u);
}

TEST_F(AudioBackendTest, DummyDriverRunsTheCallback) {
    EnvVar driver("SDL_AUDIODRIVER", "dummy");
    Audio::Start(true);
    ASSERT_TRUE(Audio::HasDevice());
    EXPECT_EQ(Audio::BackendName(), "SDL dummy");
    AudioSourceId s = Audio::Mixer().CreateSource();
    Audio::Mixer().Play(s, Beep(0.05f));
    EXPECT_TRUE(WaitFor([&] { return !Audio::Mixer().IsPlaying(s); }));
    EXPECT_GE(Audio::Mixer().FramesPlayed(), 2205);
    // The device keeps its own time: frame updates must not move voices on as well.
    Audio::Mixer().Play(s, Beep(10.0f));
    Audio::Update(20.0);
    EXPECT_TRUE(Audio::Mixer().IsPlaying(s));
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(AudioBackendTest, DiskDriverCapturesTheMix) {
    namespace fs = std::filesystem;
    fs::path file = fs::temp_directory_path() / ("coffee_audio_" + std::to_string(getpid()) + ".raw");
    EnvVar driver("SDL_AUDIODRIVER", "disk");
    EnvVar out("SDL_DISKAUDIOFILE", file.string());
    Audio::Start(true);
    ASSERT_TRUE(Audio::HasDevice());
    AudioSourceId s = Audio::Mixer().CreateSource();
    Audio::Mixer().Play(s, Beep(0.1f, 0.5f));
    ASSERT_TRUE(WaitFor([&] { return !Audio::Mixer().IsPlaying(s); }));
    Audio::Shutdown();

    std::ifstream in(file, std::ios::binary);
    std::vector<float> captured;
    float v;
    while (in.read(reinterpret_cast<char*>(&v), sizeof v)) captured.push_back(v);
    fs::remove(file);
    // The device got mono floats (what we asked for): the beep's 4410 samples at +-0.5.
    int loud = 0;
    float peak = 0;
    for (float x : captured) {
        peak = std::max(peak, std::fabs(x));
        if (std::fabs(std::fabs(x) - 0.5f) < 1e-6f) ++loud;
    }
    EXPECT_FLOAT_EQ(peak, 0.5f);
    EXPECT_EQ(loud, 4410);
}

}  // namespace
