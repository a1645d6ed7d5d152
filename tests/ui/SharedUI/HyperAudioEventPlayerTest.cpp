// Sounds started from level data: a button's binding and a clip's event name a sound event
// by its asset name, the player finds it and plays it through the sound player; a name it
// does not list is one error and silence, and a player without events is refused.
#include <filesystem>
#include <fstream>

#include "platform/anim/ClipPlayer.h"
#include "platform/audio/Audio.h"
#include "platform/core/Log.h"
#include "platform/data/Levels.h"
#include "platform/prefs/Prefs.h"
#include "platform/ui/Button.h"
#include "support/EngineTest.h"
#include "ui/SharedUI/HyperAudioEventPlayer.h"
#include "ui/SharedUI/HyperAudioManager.h"
#include "ui/SharedUI/Settings.h"

namespace {

using SharedUI::HyperAudioEventPlayer;
using SharedUI::HyperAudioManager;

// A short and a long sound, so which one played shows in whether the channel still sounds.
constexpr const char* kAssets = R"({"assets": [
  {"type": "AudioClip", "name": "Blip", "layers": [{"frequency": 1500, "duration": 0.05}]},
  {"type": "AudioClip", "name": "Chime", "layers": [{"frequency": 660, "duration": 1.0}]},
  {"type": "HyperAudioEvent", "name": "Sfx_Blip", "clip": {"asset": "Blip"}},
  {"type": "HyperAudioEvent", "name": "Sfx_Chime", "clip": {"asset": "Chime"}},
  {"type": "AnimationClip", "name": "Bump", "length": 0.2,
   "tracks": [{"path": "", "scale": [[0, 1], [0.1, 1.2], [0.2, 1]]}],
   "events": [{"time": 0, "method": "PlayEvent", "argument": "Sfx_Chime"}]}]})";

// "Sounds" carries a player and a button bound to it through the object's own id. "Counter" has a
// clip whose event at time 0 calls the player beside it, and that player lists the chime alone.
// Blip comes first in the list of "Sounds", which decides what an empty name plays.
constexpr const char* kScene = R"({"objects": [
  {"name": "Systems", "components": [{"type": "HyperAudioManager"}]},
  {"id": "sounds", "name": "Sounds",
   "components": [{"type": "HyperAudioEventPlayer", "Events": [{"asset": "Sfx_Blip"}, {"asset": "Sfx_Chime"}]},
                  {"type": "Button", "onClick": [{"target": {"ref": "sounds"}, "method": "PlayEvent", "argument": "Sfx_Chime"}]}]},
  {"name": "Counter",
   "components": [{"type": "ClipPlayer", "defaultClip": {"asset": "Bump"}, "playAutomatically": false},
                  {"type": "HyperAudioEventPlayer", "Events": [{"asset": "Sfx_Chime"}]}]}
]})";

class HyperAudioEventPlayerTest : public EngineTest {
protected:
    std::filesystem::path dir;
    Log::Capture log;

    void SetUp() override {
        EngineTest::SetUp();
        Prefs::UseMemory();
        Audio::Start(false);
        char tmpl[] = "/tmp/coffee-sound-player-XXXXXX";
        // mkdtemp overwrites the XXXXXX in place, so the name has to be a writable array and not a
        // string literal.
        dir = mkdtemp(tmpl);
        // An ofstream does not create folders, so this must come before the write into assets.
        std::filesystem::create_directories(dir / "assets");
        Write("settings.json", R"({"scenes": ["scene.json"]})");
        Write("assets/sounds.json", kAssets);
    }
    void TearDown() override {
        // The level is closed and the world torn down while audio still runs; the files go last.
        Levels::Close();
        EngineTest::TearDown();
        Audio::Shutdown();
        Prefs::UseMemory();
        std::filesystem::remove_all(dir);
    }
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // level code reads it.
    void Write(const std::string& rel, const std::string& text) { std::ofstream(dir / rel) << text; }
    std::string Problems() const {
        std::string s;
        for (const auto& p : Levels::Problems()) s += p + "\n";
        return s;
    }
    // Writes the scene, opens the level and runs a frame. A failed ASSERT here leaves only Load,
    // and the calling test carries on.
    void Load() {
        Write("scene.json", kScene);
        ASSERT_TRUE(Levels::Open(dir.string())) << Problems();
        ASSERT_TRUE(Levels::LoadScene(0)) << Problems();
        Frames(1);
        ASSERT_NE(HyperAudioManager::Instance(), nullptr);
    }
    // Gives null when the object or its player is missing.
    static HyperAudioEventPlayer* PlayerOn(const char* name) {
        GameObject* go = World::Find(name);
        return go ? go->GetComponent<HyperAudioEventPlayer>() : nullptr;
    }
    // Needs a loaded scene, since it goes straight through the manager's instance to its effects
    // channel.
    static bool Sounding() { return HyperAudioManager::Instance()->sfxSource->IsPlaying(); }
};

TEST_F(HyperAudioEventPlayerTest, PlaysTheEventOfTheGivenNameAndTheFirstForAnEmptyName) {
    Load();
    HyperAudioEventPlayer* sounds = PlayerOn("Sounds");
    ASSERT_NE(sounds, nullptr);
    EXPECT_EQ(sounds->FindEvent("Sfx_Chime"), Levels::Get<SharedUI::HyperAudioEvent>("Sfx_Chime"));
    EXPECT_EQ(sounds->FindEvent(""), Levels::Get<SharedUI::HyperAudioEvent>("Sfx_Blip"));

    sounds->PlayEvent("Sfx_Chime");
    Frames(18);  // 0.3 s: a chime still rings
    EXPECT_TRUE(Sounding());
    // Together with the 18 frames before, this makes 78 frames or 1.3 s, longer than the
    // one-second chime.
    Frames(60);
    EXPECT_FALSE(Sounding());

    sounds->PlayEvent("");
    EXPECT_TRUE(Sounding());
    // The blip lasts 0.05 s, about three frames. Silence after 18 shows that the empty name played
    // it and not the chime, which would still ring.
    Frames(18);  // the blip was the short one
    EXPECT_FALSE(Sounding());
    EXPECT_EQ(log.Count("HyperAudioEventPlayer"), 0);
}

TEST_F(HyperAudioEventPlayerTest, AButtonBindingAndAClipEventReachIt) {
    Load();
    auto* button = World::Find("Sounds")->GetComponent<Button>();
    button->onClick.Invoke(button, "onClick");
    Frames(18);
    EXPECT_TRUE(Sounding());
    Frames(60);
    // The channel must be silent first, or the check after the clip could be hearing the button's
    // chime.
    ASSERT_FALSE(Sounding());

    // Play without a name runs the default clip, Bump, whose event is due at time 0 and so fires
    // within the first frame.
    World::Find("Counter")->GetComponent<ClipPlayer>()->Play();
    Frames(1);
    EXPECT_TRUE(Sounding());
    // One voice shows that the event fired once and not again within the frame.
    EXPECT_EQ(Audio::Mixer().VoiceCount(), 1);
}

TEST_F(HyperAudioEventPlayerTest, AnUnlistedNameIsOneErrorAndSilence) {
    Load();
    // Sfx_Blip is a loaded asset and "Sounds" lists it, but "Counter" does not: the lookup stays
    // within the player's own Events.
    PlayerOn("Counter")->PlayEvent("Sfx_Blip");
    EXPECT_EQ(log.Count("'Counter' (HyperAudioEventPlayer): no sound event \"Sfx_Blip\" in its Events"), 1);
    EXPECT_FALSE(Sounding());
    EXPECT_EQ(Audio::Mixer().VoiceCount(), 0);
}

TEST_F(HyperAudioEventPlayerTest, TheSoundSwitchSilencesIt) {
    Load();
    SharedUI::Settings::SetSFXOn(false);
    PlayerOn("Sounds")->PlayEvent("Sfx_Chime");
    EXPECT_FALSE(Sounding());
    // Turning the switch back on does not replay the dropped sound, so the event is asked for
    // again.
    SharedUI::Settings::SetSFXOn(true);
    PlayerOn("Sounds")->PlayEvent("Sfx_Chime");
    EXPECT_TRUE(Sounding());
}

TEST_F(HyperAudioEventPlayerTest, TheCheckerRefusesAPlayerWithoutEventsOrWithALinkToAnotherKind) {
    // "Mute" has no Events at all. "Wrong" links Blip, which exists but is an AudioClip and not a
    // HyperAudioEvent.
    Write("scene.json", R"({"objects": [
      {"name": "Mute", "components": [{"type": "HyperAudioEventPlayer"}]},
      {"name": "Wrong", "components": [{"type": "HyperAudioEventPlayer", "Events": [{"asset": "Blip"}]}]}]})");
    std::string problems;
    // Check reads the scene file without loading it. The path it reports counts from zero:
    // objects/1 is "Wrong", and Events/0 is its first link.
    for (const auto& p : Levels::Check((dir / "scene.json").string())) problems += p + "\n";
    EXPECT_NE(problems.find("'Mute' (HyperAudioEventPlayer): needs Events"), std::string::npos) << problems;
    EXPECT_NE(problems.find("/objects/1/components/0/Events/0"), std::string::npos) << problems;
}

}  // namespace
