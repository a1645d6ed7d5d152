// The gear menu: it opens and closes with its clips, and its vibration toggle is stored
// under "Vibrate" and obeyed by every pulse at once.
#include <string>
#include <vector>

#include "WidgetFixture.h"
#include "platform/android/AndroidDevice.h"
#include "platform/anim/AnimationClip.h"
#include "platform/anim/ClipPlayer.h"
#include "ui/Setting.h"
#include "ui/Vibration.h"

namespace {

// Taps a gear menu built in code, or calls its handlers directly, and checks that the static
// switch, the stored value and the icon agree. Menu builds the widgets and binds the buttons to
// Setting's methods by name; Record lists the pulses that reached the device. The switch and the
// vibrator handle are static, so SetUp and TearDown both reset them around each test.
class SettingTest : public WidgetFixture {
protected:
    // The menu's ClipPlayer points at these members, so they must outlive the widgets; TearDown
    // clears the world before the fixture goes.
    AnimationClip open, close;
    const Vec2 gearAt{200, 400}, toggleAt{200, 250};

    void SetUp() override {
        WidgetFixture::SetUp();
        AndroidDevice::Configure({33, true, true});
        // A handle kept from an earlier test would belong to an earlier device configuration.
        Vibration::vibrator = JavaObject{};
        Setting::IsVibrating = true;
        for (auto [clip, name, to] : {std::tuple{&open, "Setting_Open", 1.0f}, std::tuple{&close, "Setting_Close", 0.0f}}) {
            clip->SetName(name);
            ClipTrack t;
            // Opening runs from scale 0 to 1 in 0.3 s and closing from 1 to 0; z stays 1 in both.
            t.scale = {{0, Vec3(1 - to, 1 - to, 1)}, {0.3f, Vec3(to, to, 1)}};
            clip->tracks = {t};
            clip->Prepare();
        }
    }
    void TearDown() override {
        WidgetFixture::TearDown();
        AndroidDevice::Configure({});
        Vibration::vibrator = JavaObject{};
        Setting::IsVibrating = true;
    }

    // The HUD's gear button, its menu with the vibration toggle, and the Setting behind them,
    // linked up before the HUD comes alive, as the level loader does it.
    Setting* Menu() {
        GameObject* hud = Widget("Hud", {0, 0}, {540, 960});
        hud->SetActive(false);
        auto* setting = hud->AddComponent<Setting>();
        ButtonWidget("Gear", gearAt, setting, "OnGearClick", hud);
        GameObject* menu = Widget("Menu", toggleAt, {160, 160}, hud);
        auto* anim = menu->AddComponent<ClipPlayer>();
        // As no clip runs at the start, the menu keeps its full size, and a test can tap the
        // toggle without opening the menu first.
        anim->playAutomatically = false;
        anim->clips = {&open, &close};
        // Sits at the menu's own origin, so a tap at toggleAt hits it.
        GameObject* toggle = ButtonWidget("VibrateToggle", {0, 0}, setting, "OnVibrateClick", menu);
        setting->VibrationIcon = toggle->GetComponent<Image>();
        setting->VibrateOn = {"icon_vibrate_on"};
        setting->VibrateOff = {"icon_vibrate_off"};
        setting->Anim = anim;
        hud->SetActive(true);
        return setting;
    }
    // The list keeps growing during a test, so checks compare its total size and not the pulses
    // since the last check.
    static std::vector<std::string> Record() {
        std::vector<std::string> out;
        for (const auto& c : AndroidDevice::VibratorCalls()) out.push_back(c.Text());
        return out;
    }
};

TEST_F(SettingTest, ReadsTheStoredSwitchWhenCreated) {
    struct Case {
        bool stored;
        int value;
        bool on;
    };
    // A missing key means on. Of the stored values, 1 means on, while 0 and 2 both read as off.
    for (Case c : {Case{false, 0, true}, Case{true, 1, true}, Case{true, 0, false}, Case{true, 2, false}}) {
        SCOPED_TRACE(c.stored ? "stored " + std::to_string(c.value) : std::string("new player"));
        Restart();
        if (c.stored) Prefs::SetInt("Vibrate", c.value);
        // Set to the opposite of the expected value, so the check passes only if the new menu
        // really read the prefs.
        Setting::IsVibrating = !c.on;  // whatever an earlier menu left
        Setting* s = Menu();
        Frames(1);
        EXPECT_EQ(Setting::IsVibrating, c.on);
        EXPECT_FALSE(s->IsOpen);
        EXPECT_EQ(s->VibrationIcon->sprite.name, c.on ? "icon_vibrate_on" : "icon_vibrate_off");
    }
}

TEST_F(SettingTest, TheToggleStoresItsValueAndPulsesObeyItAtOnce) {
    Setting* s = Menu();
    Frames(1);
    // One pulse while switched on gives a baseline of 1; the two calls made while off must leave
    // it there.
    Vibration::CreateOneShot(25);
    ASSERT_EQ(Record().size(), 1u);

    Tap(toggleAt);
    EXPECT_FALSE(Setting::IsVibrating);
    // The default of -1 tells a stored 0 from a key that was never written.
    EXPECT_EQ(Prefs::GetInt("Vibrate", -1), 0);
    EXPECT_EQ(s->VibrationIcon->sprite.name, "icon_vibrate_off");
    Vibration::CreateOneShot(25);
    Vibration::CreateOneShot(40, 100);
    EXPECT_EQ(Record().size(), 1u);

    Tap(toggleAt);
    EXPECT_TRUE(Setting::IsVibrating);
    EXPECT_EQ(Prefs::GetInt("Vibrate", -1), 1);
    EXPECT_EQ(s->VibrationIcon->sprite.name, "icon_vibrate_on");
    Vibration::CreateOneShot(25);
    EXPECT_EQ(Record().size(), 2u);
    // The gear menu's key is its own: the shared panel's flag is untouched.
    EXPECT_FALSE(Prefs::HasKey("vibration"));
}

TEST_F(SettingTest, TheGearOpensAndClosesTheMenuWithItsClips) {
    Setting* s = Menu();
    Frames(1);
    EXPECT_FALSE(s->Anim->IsPlaying());
    Tap(gearAt);
    EXPECT_TRUE(s->IsOpen);
    EXPECT_TRUE(s->Anim->IsPlaying("Setting_Open"));
    // Thirty frames are half a second, past the end of the 0.3 s clip, so the scale has reached
    // its last key.
    Frames(30);
    EXPECT_NEAR(s->Anim->transform()->LocalScale().x, 1.0f, 1e-4f);
    Tap(gearAt);
    EXPECT_FALSE(s->IsOpen);
    EXPECT_TRUE(s->Anim->IsPlaying("Setting_Close"));
    Frames(30);
    EXPECT_NEAR(s->Anim->transform()->LocalScale().x, 0.0f, 1e-4f);
}

TEST_F(SettingTest, MissingLinksAreNamedAndTheSwitchStillWorks) {
    GameObject* go = GameObject::Create("BareMenu");
    // Added to an active object with nothing linked, so the missing icon is logged during
    // AddComponent itself.
    auto* s = go->AddComponent<Setting>();
    EXPECT_TRUE(log.Contains("Setting 'BareMenu': no VibrationIcon"));
    s->OnGearClick();
    EXPECT_TRUE(s->IsOpen);
    EXPECT_TRUE(log.Contains("Setting 'BareMenu': no Anim to play the menu's opening"));
    // Without an icon to change, the switch must still flip and be stored.
    s->OnVibrateClick();
    EXPECT_FALSE(Setting::IsVibrating);
    EXPECT_EQ(Prefs::GetInt("Vibrate", -1), 0);
}

}  // namespace
