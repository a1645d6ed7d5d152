// The shared panel's switch buttons, tapped by a finger: the stored flag flips, the
// picture follows, and what the switch controls obeys it at once.
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/android/AndroidDevice.h"
#include "platform/audio/Audio.h"
#include "platform/data/Levels.h"
#include "ui/SharedUI/HyperAudioManager.h"
#include "ui/SharedUI/SFXSettingBtn.h"
#include "ui/SharedUI/Settings.h"
#include "ui/SharedUI/VibrationSettingBtn.h"
#include "ui/Setting.h"
#include "ui/Vibration.h"
#include "ui/WidgetFixture.h"

namespace {

using namespace SharedUI;

// Taps the two switch buttons on a canvas and follows one tap all the way: the click binding calls
// OnClick, the stored flag flips, the picture changes, and the sound player or the vibration
// obeys. A table describes both kinds of button, so the tests of storage and picture run the same
// steps for each through their common base class. The later tests cover a button without an image,
// the effect on real sound and pulses, and buttons bound by name in level data.
struct Kind {
    const char* name;
    const char* key;
    std::function<SettingToggleBtn*(GameObject*)> add;  // with pictures "on" / "off"
};

// The two classes name their picture fields differently, so each row fills in its own and hands
// back the base type. Both use "on" and "off", which lets one expectation serve both rows.
const Kind kKinds[] = {
    {"SFXSettingBtn", "sfx",
     [](GameObject* go) -> SettingToggleBtn* {
         auto* b = go->AddComponent<SFXSettingBtn>();
         b->sfxOnSprite = {"on"};
         b->sfxOffSprite = {"off"};
         return b;
     }},
    {"VibrationSettingBtn", "vibration",
     [](GameObject* go) -> SettingToggleBtn* {
         auto* b = go->AddComponent<VibrationSettingBtn>();
         b->vibrateOnSprite = {"on"};
         b->vibrateOffSprite = {"off"};
         return b;
     }},
};

class SettingButtonsTest : public WidgetFixture {
protected:
    // A button widget at the middle of the screen whose click calls the switch's OnClick.
    SettingToggleBtn* Place(const Kind& kind) {
        GameObject* go = ButtonWidget(kind.name, {0, 0});
        // The switch must be on the object before the binding is made, since the binding points at
        // the component.
        SettingToggleBtn* btn = kind.add(go);
        MethodBinding b;
        b.target = btn;
        // The method is found by its name at click time, the same way a binding from level data
        // is.
        b.method = "OnClick";
        go->GetComponent<Button>()->onClick.bindings.push_back(b);
        return btn;
    }
    static std::string Picture(SettingToggleBtn* btn) { return btn->image->sprite.name; }
};

TEST_F(SettingButtonsTest, TappingTwiceStoresFalseThenTrueAndThePictureFollows) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        // Each row needs a fresh start: the checks below expect no stored key and a single button
        // at the centre.
        Restart();
        SettingToggleBtn* btn = Place(kind);
        Frames(1);  // started: a new player's switch is on
        EXPECT_EQ(Picture(btn), "on");
        // Showing the default does not store it; the key appears only with the first tap.
        EXPECT_FALSE(Prefs::HasKey(kind.key));

        Tap({0, 0});
        // The fallback of -1 tells a missing key from a stored 0.
        EXPECT_EQ(Prefs::GetInt(kind.key, -1), 0);
        EXPECT_EQ(Picture(btn), "off");
        // Off centre but still inside the button, so it counts as a tap.
        Tap({10, -20});
        EXPECT_EQ(Prefs::GetInt(kind.key, -1), 1);
        EXPECT_EQ(Picture(btn), "on");
        // A tap beside the button changes nothing.
        Tap({200, 0});
        EXPECT_EQ(Prefs::GetInt(kind.key, -1), 1);
    }
}

TEST_F(SettingButtonsTest, AStoredOffFlagShowsTheOffPictureFromTheStart) {
    for (const Kind& kind : kKinds) {
        for (int stored : {0, 2}) {  // only an exact 1 is on
            SCOPED_TRACE(std::string(kind.name) + " stored " + std::to_string(stored));
            Restart();
            // Stored before the button is placed, because the first picture is chosen when the
            // button starts.
            Prefs::SetInt(kind.key, stored);
            SettingToggleBtn* btn = Place(kind);
            Frames(1);
            EXPECT_EQ(Picture(btn), "off");
            Tap({0, 0});
            // The tap flips the flag as it reads, not the number: a stored 2 reads as off, so the
            // tap stores 1.
            EXPECT_EQ(Prefs::GetInt(kind.key, -1), 1);
            EXPECT_EQ(Picture(btn), "on");
        }
    }
}

TEST_F(SettingButtonsTest, AButtonWithoutAnImageSaysSoAndStillSwitches) {
    GameObject* go = Widget("Bare", {0, 0}, {100, 100});
    auto* btn = go->AddComponent<SFXSettingBtn>();
    Frames(1);
    EXPECT_TRUE(log.Contains("SFXSettingBtn 'Bare': no image to show the switch on"));
    // This widget has no Button to tap, so the handler is called directly. The missing picture
    // must not keep the flag from changing.
    btn->OnClick();
    EXPECT_FALSE(Settings::IsSFXOn());
}

TEST_F(SettingButtonsTest, TheSfxButtonSilencesEffectsAndTheVibrationButtonStopsPulses) {
    Audio::Start(false);
    AudioClip click;
    click.layers = {ToneLayer{}};
    click.OnLoaded();
    auto* player = GameObject::Create("Audio")->AddComponent<HyperAudioManager>();
    AndroidDevice::Configure({33, true, true});
    // A separate flag from the panel's stored "vibration". It stays true throughout, so any
    // difference between the two halves of the test comes from the tapped buttons.
    Setting::IsVibrating = true;
    GameObject::Create("Vibration")->AddComponent<Vibration>();

    GameObject* sfx = ButtonWidget("Sfx", {-150, 0});
    auto* sfxBtn = sfx->AddComponent<SFXSettingBtn>();
    sfx->GetComponent<Button>()->onClick.bindings.push_back({sfxBtn, "OnClick", {}});
    GameObject* vib = ButtonWidget("Vib", {150, 0});
    auto* vibBtn = vib->AddComponent<VibrationSettingBtn>();
    vib->GetComponent<Button>()->onClick.bindings.push_back({vibBtn, "OnClick", {}});
    // Lets the buttons, the player and the vibration component start before the first tap.
    Frames(1);

    Tap({-150, 0});
    Tap({150, 0});
    player->PlayClip(&click, ClipType::sfx, 1);
    Vibration::CreateOneShot(25);
    EXPECT_FALSE(player->sfxSource->IsPlaying());
    // Both switches are now off, so neither call gets through.
    EXPECT_TRUE(AndroidDevice::VibratorCalls().empty());

    Tap({-150, 0});
    Tap({150, 0});
    player->PlayClip(&click, ClipType::sfx, 1);
    Vibration::CreateOneShot(25);
    EXPECT_TRUE(player->sfxSource->IsPlaying());
    // Exactly one: the pulse asked for while the switch was off was dropped, not kept for later.
    EXPECT_EQ(AndroidDevice::VibratorCalls().size(), 1u);

    // Audio, device and vibrator are global state that outlives the fixture's objects, so they are
    // put back by hand for the next test.
    Audio::Shutdown();
    AndroidDevice::Configure({});
    Vibration::vibrator = JavaObject{};
}

// The panel as a designer writes it: each button's click bound to its switch by name.
TEST_F(SettingButtonsTest, LevelDataBindsTheButtonsByName) {
    namespace fs = std::filesystem;
    char tmpl[] = "/tmp/coffee-settings-XXXXXX";
    fs::path dir = mkdtemp(tmpl);
    auto write = [&](const char* rel, const char* text) { std::ofstream(dir / rel) << text; };
    write("settings.json", R"({"scenes": ["boot.json", "hud.json"]})");
    write("boot.json", R"({"objects": []})");
    // The two buttons are written differently on purpose of coverage: Sfx lists its click in an
    // array and names no image, Vib gives a single binding and refers to its image by id. Both
    // forms must end up with a working click and picture.
    write("hud.json", R"({"objects": [{"name": "Hud", "components": [
          {"type": "Canvas", "scaleMode": "ConstantPixelSize", "scaleFactor": 1}], "children": [
        {"id": "sfx", "name": "Sfx", "components": [{"type": "RectTransform", "sizeDelta": [120, 120]},
            {"type": "Image"}, {"type": "Button", "onClick": [{"target": {"ref": "sfx"}, "method": "OnClick"}]},
            {"type": "SFXSettingBtn", "sfxOnSprite": "icon_sound_on", "sfxOffSprite": "icon_sound_off"}]},
        {"id": "vib", "name": "Vib", "components": [
            {"type": "RectTransform", "anchoredPosition": [0, -200], "sizeDelta": [120, 120]},
            {"id": "vibImage", "type": "Image"},
            {"type": "Button", "onClick": {"target": {"ref": "vib"}, "method": "OnClick"}},
            {"type": "VibrationSettingBtn", "image": {"ref": "vibImage"},
             "vibrateOnSprite": "icon_vibrate_on", "vibrateOffSprite": "icon_vibrate_off"}]}]}]})");
    canvas->SetActive(false);  // the file brings its own
    ASSERT_TRUE(Levels::Open(dir.string()));
    // Index 1 is hud.json, the second entry of the scenes list.
    ASSERT_TRUE(Levels::LoadScene(1));
    Frames(1);
    auto* sfx = World::Find("Sfx")->GetComponent<Image>();
    auto* vib = World::Find("Vib")->GetComponent<Image>();
    EXPECT_EQ(sfx->sprite.name, "icon_sound_on");
    EXPECT_EQ(vib->sprite.name, "icon_vibrate_on");
    Tap({0, 0});
    // Vib is 120 high and centred at -200, so it spans -260 to -140 and stays clear of Sfx, which
    // spans -60 to 60. Each tap therefore reaches one button only.
    Tap({0, -200});
    EXPECT_EQ(sfx->sprite.name, "icon_sound_off");
    EXPECT_EQ(vib->sprite.name, "icon_vibrate_off");
    EXPECT_FALSE(Settings::IsSFXOn());
    EXPECT_FALSE(Settings::IsVibrationOn());
    Levels::Close();
    fs::remove_all(dir);
}

}  // namespace
