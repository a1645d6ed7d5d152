// The sound player: one instance for the run, effects that overlap, music that replaces
// itself, the error for a type without a channel, and effects that obey the "sfx" switch.
#include <filesystem>
#include <fstream>

#include "platform/audio/Audio.h"
#include "platform/core/Log.h"
#include "platform/data/Levels.h"
#include "platform/prefs/Prefs.h"
#include "support/EngineTest.h"
#include "ui/SharedUI/HyperAudioEvent.h"
#include "ui/SharedUI/HyperAudioManager.h"
#include "ui/SharedUI/Settings.h"

namespace {

using SharedUI::ClipType;
using SharedUI::HyperAudioEvent;
using SharedUI::HyperAudioManager;

// Plays clips through a real mixer and checks what the sound player left behind: the state of its
// two sources, the number of voices and the captured log. Each test of the first fixture starts
// with empty in-memory preferences and running audio, then creates its own player, so no instance
// or switch carries over by design. The sound event is tested twice, once as a plain object that
// forwards to the current player, and once as level data. For the latter, a second fixture writes
// a tiny project into a temporary directory and opens it.
class HyperAudioManagerTest : public EngineTest {
protected:
    // Fixture members outlive TearDown, so a source still playing one of these clips while the
    // audio shuts down does not point at a destroyed object.
    AudioClip chime, theme, otherTheme;
    Log::Capture log;

    void SetUp() override {
        EngineTest::SetUp();
        // An empty store reads every switch as on, so effects are audible unless a test turns them
        // off itself.
        Prefs::UseMemory();
        Audio::Start(false);
        Make(chime, "Chime", 880, 0.3f);
        Make(theme, "Theme", 220, 2.0f);
        Make(otherTheme, "OtherTheme", 330, 2.0f);
    }
    void TearDown() override {
        // The base class tears down while the audio is still running, the reverse of the order in
        // SetUp.
        EngineTest::TearDown();
        Audio::Shutdown();
        Prefs::UseMemory();
    }
    static void Make(AudioClip& clip, const char* name, float hz, float seconds) {
        ToneLayer tone;
        tone.frequency = hz;
        tone.duration = seconds;
        clip.layers = {tone};
        clip.SetName(name);
        // These clips never pass through the level loader, so its hook is called by hand, once the
        // layers and the name are in place.
        clip.OnLoaded();
    }
    static HyperAudioManager* Player(const char* name = "Audio") {
        return GameObject::Create(name)->AddComponent<HyperAudioManager>();
    }
};

TEST_F(HyperAudioManagerTest, TheFirstInstanceStaysAndALaterOneRemovesItself) {
    HyperAudioManager* first = Player();
    EXPECT_EQ(HyperAudioManager::Instance(), first);
    EXPECT_TRUE(first->gameObject()->dontDestroyOnLoad_);
    ASSERT_TRUE(first->musicSource && first->sfxSource);
    EXPECT_NE(first->musicSource.Get(), first->sfxSource.Get());
    EXPECT_EQ(first->musicSource->gameObject(), first->gameObject());
    // Player() adds nothing but the manager, so both sources were made by the manager on its own
    // object.
    EXPECT_EQ(first->gameObject()->GetComponents<AudioSource>().size(), 2u);

    HyperAudioManager* second = Player("Audio (reloaded scene)");
    // The object is gone after the next frame. A Ref then tests false, where a raw pointer would
    // dangle.
    Ref<GameObject> secondObject = second->gameObject();
    EXPECT_EQ(HyperAudioManager::Instance(), first);
    // The later instance backs out before it makes any sources, although its object lives on until
    // the frame has run.
    EXPECT_TRUE(secondObject->GetComponents<AudioSource>().empty());
    Frames(1);
    EXPECT_FALSE(secondObject);
    EXPECT_EQ(HyperAudioManager::Instance(), first);

    // Once the player is gone a new one may take over.
    GameObject::DestroyImmediate(first->gameObject());
    // No frame runs in between: destroying the player clears the instance at once, which is what
    // lets the third one register.
    EXPECT_EQ(HyperAudioManager::Instance(), nullptr);
    HyperAudioManager* third = Player();
    EXPECT_EQ(HyperAudioManager::Instance(), third);
}

TEST_F(HyperAudioManagerTest, EffectsOverlapAndTakeTheLastVolume) {
    HyperAudioManager* player = Player();
    player->PlayClip(&chime, ClipType::sfx, 0.5f);
    // Three frames are 0.05 s, so the first 0.3 s chime is still sounding when the second starts,
    // and two voices are expected.
    Frames(3);
    player->PlayClip(&chime, ClipType::sfx, 0.8f);
    EXPECT_EQ(Audio::Mixer().VoiceCount(), 2);
    EXPECT_TRUE(player->sfxSource->IsPlaying());
    EXPECT_FALSE(player->musicSource->IsPlaying());
    // The volume belongs to the one effects source, so the later 0.8 overwrites the 0.5 there.
    EXPECT_FLOAT_EQ(player->sfxSource->volume, 0.8f);
    Frames(30);  // 0.5 s: both chimes are over
    EXPECT_FALSE(player->sfxSource->IsPlaying());
}

TEST_F(HyperAudioManagerTest, MusicReplacesWhatPlayedAndLoops) {
    HyperAudioManager* player = Player();
    player->PlayClip(&theme, ClipType::music, 0.6f);
    // Half a second into a 2 s clip, the first theme is still playing. A voice count of 1 below
    // therefore means it was stopped, not that it ran out.
    Frames(30);
    player->PlayClip(&otherTheme, ClipType::music, 0.4f);
    EXPECT_EQ(player->musicSource->clip.Get(), &otherTheme);
    EXPECT_EQ(Audio::Mixer().VoiceCount(), 1);
    EXPECT_FLOAT_EQ(player->musicSource->volume, 0.4f);
    // 180 frames are 3 s against a clip of 2 s, so only a looping source is still playing.
    Frames(180);  // longer than the clip
    EXPECT_TRUE(player->musicSource->IsPlaying());
    // An effect meanwhile leaves the music alone.
    player->PlayClip(&chime, ClipType::sfx, 1.0f);
    EXPECT_EQ(Audio::Mixer().VoiceCount(), 2);
    EXPECT_FLOAT_EQ(player->musicSource->volume, 0.4f);
}

TEST_F(HyperAudioManagerTest, ATypeWithoutAChannelIsAnErrorAndPlaysNothing) {
    HyperAudioManager* player = Player();
    // The enum has only 0 and 1, so 7 reaches the branch for a type that has no source.
    player->PlayClip(&chime, static_cast<ClipType>(7), 1.0f);
    EXPECT_EQ(log.Count(">>> ERROR : clip type has NO audioSource"), 1);
    EXPECT_EQ(Audio::Mixer().VoiceCount(), 0);

    player->PlayClip(nullptr, ClipType::sfx, 1.0f);
    // The message names the player's object, which is "Audio" by default in Player().
    EXPECT_TRUE(log.Contains("HyperAudioManager: PlayClip on Audio without a clip"));
    EXPECT_EQ(Audio::Mixer().VoiceCount(), 0);
}

TEST_F(HyperAudioManagerTest, EffectsAreSilentWhileTheSfxSwitchIsOff) {
    HyperAudioManager* player = Player();
    // Switched after the player exists, which shows that the flag is read on each PlayClip and not
    // once at creation.
    SharedUI::Settings::SetSFXOn(false);
    player->PlayClip(&chime, ClipType::sfx, 1.0f);
    EXPECT_FALSE(player->sfxSource->IsPlaying());
    EXPECT_EQ(Audio::Mixer().VoiceCount(), 0);
    player->PlayClip(&theme, ClipType::music, 1.0f);  // music is not an effect
    EXPECT_TRUE(player->musicSource->IsPlaying());

    SharedUI::Settings::SetSFXOn(true);
    player->PlayClip(&chime, ClipType::sfx, 1.0f);
    EXPECT_TRUE(player->sfxSource->IsPlaying());
}

TEST_F(HyperAudioManagerTest, AnEventPlaysThroughTheInstance) {
    HyperAudioEvent unlock;
    unlock.SetName("Unlock");
    unlock.clip = &chime;
    unlock.volume = 0.7f;
    // No player exists yet, so the event logs under its own name and returns without playing.
    unlock.PlayClip();
    EXPECT_TRUE(log.Contains("HyperAudioEvent Unlock: no HyperAudioManager in the scene"));

    HyperAudioManager* player = Player();
    // The same event now works unchanged, because it looks up the instance at each call instead of
    // keeping one.
    unlock.PlayClip();
    EXPECT_TRUE(player->sfxSource->IsPlaying());
    EXPECT_FLOAT_EQ(player->sfxSource->volume, 0.7f);
    unlock.clip = &theme;
    unlock.clipType = ClipType::music;
    unlock.PlayClip();
    EXPECT_EQ(player->musicSource->clip.Get(), &theme);
}

TEST(HyperAudioEventData, DefaultsAndEnumNames) {
    HyperAudioEvent e;
    EXPECT_EQ(e.clipType, ClipType::sfx);
    EXPECT_EQ(e.volume, 1.0f);
    // The numbers are pinned because music is 0 while an event defaults to sfx, which is 1: a
    // zeroed field would not mean the default.
    EXPECT_EQ(int(ClipType::music), 0);
    EXPECT_EQ(int(ClipType::sfx), 1);
    EXPECT_EQ(int(SharedUI::PlayType::loop), 0);
    EXPECT_EQ(int(SharedUI::PlayType::oneShot), 1);
    EXPECT_EQ(EnumName(ClipType::music), "music");
    EXPECT_EQ(EnumName(SharedUI::PlayType::oneShot), "oneShot");
}

// A sound event as a designer writes it, and one the checker turns away.
class HyperAudioEventLevelTest : public EngineTest {
protected:
    std::filesystem::path dir;
    void SetUp() override {
        EngineTest::SetUp();
        // mkdtemp overwrites the X characters in place, so the template has to be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/coffee-sound-XXXXXX";
        dir = mkdtemp(tmpl);
        std::filesystem::create_directories(dir / "assets");
        // The smallest project that opens: one scene without objects. Each test then adds only its
        // own assets file.
        Write("settings.json", R"({"scenes": ["boot.json"]})");
        Write("boot.json", R"({"objects": []})");
    }
    void TearDown() override {
        // The level data is closed before its directory is removed.
        Levels::Close();
        EngineTest::TearDown();
        std::filesystem::remove_all(dir);
    }
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // Levels::Open reads it.
    void Write(const std::string& rel, const std::string& text) { std::ofstream(dir / rel) << text; }
    std::string Problems() {
        std::string s;
        for (const auto& p : Levels::Problems()) s += p + "\n";
        return s;
    }
};

TEST_F(HyperAudioEventLevelTest, ReadsItsFieldsByName) {
    Write("assets/sound.json", R"({"assets": [
      {"type": "AudioClip", "name": "Theme", "layers": [{"frequency": 220, "duration": 0.5}]},
      {"type": "HyperAudioEvent", "name": "Music", "clipType": "music", "volume": 0.5, "clip": {"asset": "Theme"}}]})");
    ASSERT_TRUE(Levels::Open(dir.string())) << Problems();
    auto* music = Levels::Get<HyperAudioEvent>("Music");
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->clipType, ClipType::music);
    EXPECT_FLOAT_EQ(music->volume, 0.5f);
    // The reference resolves to the very object that a lookup by name returns, not to a second
    // copy of the clip.
    EXPECT_EQ(music->clip.Get(), Levels::Get<AudioClip>("Theme"));
}

TEST_F(HyperAudioEventLevelTest, RefusesAnUnknownChannelAndAVolumeOutOfRange) {
    Write("assets/sound.json", R"({"assets": [
      {"type": "HyperAudioEvent", "name": "Loud", "clipType": "voice", "volume": 1.5}]})");
    // One asset carries two mistakes, and both messages are expected from a single Open: the
    // checker goes on after the first problem.
    EXPECT_FALSE(Levels::Open(dir.string()));
    std::string problems = Problems();
    EXPECT_NE(problems.find("expected one of music, sfx, got \"voice\""), std::string::npos) << problems;
    EXPECT_NE(problems.find("volume must be within 0..1"), std::string::npos) << problems;
}

}  // namespace
