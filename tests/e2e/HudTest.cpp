// The HUD of the real default level, played headless with a scripted finger on the default
// 540x960 window: a tap on the start screen begins play and its touch, a drag brings the
// stick under the finger and moves its knob, money reaches the counter (the C key, a note
// collected in the world, an icon whose HUD is hidden mid-flight), the gear menu switches
// vibration and sound, and every button answers with a sound.
#include <memory>
#include <string>

#include "customers/Collectible_UI.h"
#include "customers/UIManager.h"
#include "platform/anim/ClipPlayer.h"
#include "platform/app/Engine.h"
#include "platform/audio/Audio.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/input/ScriptedInput.h"
#include "platform/prefs/Prefs.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "player/InputManager.h"
#include "player/JoyPad.h"
#include "player/PlayerController.h"
#include "support/EngineTest.h"
#include "ui/Setting.h"
#include "ui/SharedUI/HyperAudioManager.h"
#include "ui/SharedUI/Settings.h"
#include "ui/Vibration.h"
#include "ui/TouchIndicator.h"
#include "ui/TouchIndicatorManager.h"

namespace {

class HudTest : public EngineTest {
protected:
    std::shared_ptr<ScriptedInput> finger = std::make_shared<ScriptedInput>();
    UIManager* hud = nullptr;
    InputManager* input = nullptr;
    JoyPad* pad = nullptr;

    void SetUp() override {
        EngineTest::SetUp();
        Input::Reset();
        Input::SetScreenSize(Input::kDefaultWidth, Input::kDefaultHeight);
        Prefs::UseMemory();
        Audio::Start(false);
        ASSERT_TRUE(Engine::Open(COFFEE_SOURCE_LEVELS)) << (Engine::Problems().empty() ? "" : Engine::Problems()[0]);
        Input::SetBackend(finger);
        ASSERT_TRUE(Engine::Start(0));
        Frames(3);  // the boot scene loads the shop, whose objects then start
        hud = UIManager::Instance.Get();
        input = InputManager::Instance.Get();
        ASSERT_NE(hud, nullptr);
        ASSERT_NE(input, nullptr);
        pad = input->Pad.Get();
        ASSERT_NE(pad, nullptr);
    }
    void TearDown() override {
        Engine::Shutdown();
        Audio::Shutdown();
        Input::Reset();
        Prefs::UseMemory();
        EngineTest::TearDown();
    }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) Engine::Frame(Engine::kHeadlessFrameTime);
    }

    // Closes the start screen with a tap in the lower middle, away from every button.
    void Begin() {
        Frames(finger->Tap({270, 300}));
        ASSERT_FALSE(hud->StartMenu->ActiveSelf());
    }
    std::string CounterText() const { return hud->Coin_txt ? hud->Coin_txt->text : "<no counter>"; }
    // The middle of a widget of the level on screen, to tap it as a finger would.
    static Vec2 ScreenPointOf(const char* path) {
        GameObject* go = World::Find(path);
        auto* rect = go ? go->GetComponent<RectTransform>() : nullptr;
        EXPECT_NE(rect, nullptr) << path;
        return rect ? rect->GetWorldRect().Center() : Vec2{};
    }
    // Out of sight: the whole ring lies below the bottom edge.
    bool StickHidden() const { return pad->Position().y + pad->HandleRange < 0; }
};

TEST_F(HudTest, ATapOnTheStartScreenBeginsPlayAndItsTouchEndsWithTheRelease) {
    EXPECT_TRUE(hud->StartMenu->ActiveInHierarchy());
    EXPECT_FALSE(hud->GameMenu->ActiveSelf());
    EXPECT_TRUE(StickHidden());

    finger->PointerDown({270, 300});
    Frames(1);
    EXPECT_FALSE(hud->StartMenu->ActiveSelf());
    EXPECT_TRUE(hud->GameMenu->ActiveInHierarchy());
    // The same press already holds the stick, right under the finger.
    EXPECT_TRUE(input->Touched);
    EXPECT_TRUE(input->ForceTouch);
    EXPECT_EQ(pad->Position(), Vec3(270, 300, 0));

    finger->PointerUp({270, 300});
    Frames(1);
    EXPECT_FALSE(input->Touched);
    EXPECT_FALSE(input->ForceTouch);
    EXPECT_TRUE(StickHidden());
}

TEST_F(HudTest, ADragBringsTheStickUnderTheFingerItsKnobFollowsAndThePlayerRuns) {
    Begin();
    PlayerController* player = PlayerController::Instance.Get();
    ASSERT_NE(player, nullptr);
    const Vec3 before = player->transform()->Position();
    ASSERT_GT(pad->HandleRange, 20.0f);  // pixels: a ring a thumb can feel

    finger->PointerDown({270, 300});
    Frames(1);
    EXPECT_EQ(pad->Position(), Vec3(270, 300, 0));
    EXPECT_EQ(pad->HandleLocalPosition(), Vec3::Zero());
    // Within the ring (30 pixels out) the pad stays put and the knob sits under the finger.
    const Vec2 inside = Vec2{270, 300} + Vec2{0.6f, 0.8f} * 30.0f;
    ASSERT_LT(30.0f, pad->HandleRange);
    Frames(finger->MoveOver({270, 300}, inside, 10));
    EXPECT_TRUE(input->StartDrag);
    EXPECT_EQ(pad->Position(), Vec3(270, 300, 0));
    EXPECT_NEAR(pad->HandleLocalPosition().x, 18, 0.5f);
    EXPECT_NEAR(pad->HandleLocalPosition().y, 24, 0.5f);

    // Far beyond the ring: the knob stops at the range and the pad trails the finger.
    Frames(finger->MoveOver(inside, {420, 500}, 10));
    Frames(5);
    const Vec3 knob = pad->HandleLocalPosition();
    EXPECT_NEAR(knob.Magnitude(), pad->HandleRange, 0.5f);
    EXPECT_GT(knob.x, 0);
    EXPECT_GT(knob.y, 0);
    EXPECT_NEAR(Vec3::Distance(pad->Position() + knob, {420, 500, 0}), 0, 1.0f);

    // Up and to the right on screen is +x and +z in the shop.
    const Vec3 after = player->transform()->Position();
    EXPECT_GT(after.x - before.x, 0.3f);
    EXPECT_GT(after.z - before.z, 0.3f);

    finger->PointerUp({420, 500});
    Frames(1);
    EXPECT_FALSE(input->Touched);
    EXPECT_TRUE(StickHidden());
    EXPECT_EQ(pad->HandleLocalPosition(), Vec3::Zero());
}

TEST_F(HudTest, TheFingerIsMarkedWhileItIsDownAndTheMarkFadesAfter) {
    Begin();
    auto* markers = World::FindObjectOfType<TouchIndicatorManager>();
    ASSERT_NE(markers, nullptr);
    finger->PointerDown({200, 400});
    Frames(5);
    ASSERT_FALSE(markers->touchIndicators.empty());
    TouchIndicator* mark = markers->touchIndicators[0].Get();
    EXPECT_TRUE(mark->gameObject()->ActiveSelf());
    const Vec2 at = mark->GetComponent<RectTransform>()->ScreenPosition();
    EXPECT_NEAR(at.x, 200, 1);
    EXPECT_NEAR(at.y, 400, 1);

    finger->PointerUp({200, 400});
    Frames(30);  // its hide clip plays out
    EXPECT_FALSE(mark->gameObject()->ActiveSelf());
}

TEST_F(HudTest, PressingCThenCollectingANoteAddsToTheCounter) {
    Begin();
    EXPECT_EQ(CounterText(), "0");
    Frames(finger->KeyPress(Key::C));
    EXPECT_EQ(hud->CoinAmount, 100);
    EXPECT_EQ(CounterText(), "100");
    ASSERT_TRUE(hud->CashCollect_anim);
    EXPECT_TRUE(hud->CashCollect_anim->IsPlaying());  // the counter bumps

    // A note taken at the player's feet flies over the screen to the counter.
    hud->CollectCash(PlayerController::Instance->transform()->Position(), 5);
    auto icons = World::FindObjectsOfType<Collectible_UI>();
    ASSERT_EQ(icons.size(), 1u);
    const Vec2 from = icons[0]->GetComponent<RectTransform>()->ScreenPosition();
    EXPECT_NEAR(from.x, 270, 60);  // over the player
    Frames(32);  // one frame short of its 0.55 s: over the counter's note, not yet paid
    EXPECT_EQ(CounterText(), "100");
    const Vec2 last = icons[0]->GetComponent<RectTransform>()->ScreenPosition();
    const Vec2 point = ScreenPointOf("HUD/GameMenu/CashCollectPoint");
    EXPECT_NEAR(last.x, point.x, 2.0f);
    EXPECT_NEAR(last.y, point.y, 2.0f);
    Frames(1);
    EXPECT_EQ(CounterText(), "105");
    EXPECT_TRUE(World::FindObjectsOfType<Collectible_UI>().empty());
    EXPECT_LT(point.x, 100);   // top left
    EXPECT_GT(point.y, 860);
}

TEST_F(HudTest, MoneyFlyingWhenTheHudIsHiddenLandsAtOnce) {
    Begin();
    hud->CollectCash(PlayerController::Instance->transform()->Position(), 5);
    hud->CollectCash(PlayerController::Instance->transform()->Position(), 5);
    Frames(10);
    hud->gameObject()->SetActive(false);
    EXPECT_EQ(hud->CoinAmount, 10);
    EXPECT_EQ(CounterText(), "10");
    hud->gameObject()->SetActive(true);
    Frames(60);
    EXPECT_EQ(hud->CoinAmount, 10);
}

TEST_F(HudTest, TheGearMenuOpensAndItsSwitchesTurnVibrationAndSoundOff) {
    Begin();
    GameObject* panel = World::Find("HUD/GameMenu/GearMenu/Panel");
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->ActiveSelf());
    const Vec2 gear = ScreenPointOf("HUD/GameMenu/GearMenu/GearButton");
    EXPECT_GT(gear.x, 440);  // top right
    EXPECT_GT(gear.y, 860);

    Frames(finger->Tap(gear));
    Frames(20);
    EXPECT_TRUE(panel->ActiveSelf());
    EXPECT_EQ(panel->transform()->LocalScale(), Vec3::One());  // the opening pop has settled

    auto* check = World::Find("HUD/GameMenu/GearMenu/Panel/VibrationToggle/Box/Check")->GetComponent<Image>();
    const std::string onPicture = check->sprite.name;
    EXPECT_TRUE(Setting::IsVibrating);
    Frames(finger->Tap(ScreenPointOf("HUD/GameMenu/GearMenu/Panel/VibrationToggle")));
    EXPECT_FALSE(Setting::IsVibrating);
    EXPECT_EQ(Prefs::GetInt("Vibrate", -1), 0);
    EXPECT_NE(check->sprite.name, onPicture);

    EXPECT_TRUE(SharedUI::Settings::IsSFXOn());
    Frames(finger->Tap(ScreenPointOf("HUD/GameMenu/GearMenu/Panel/SoundToggle")));
    EXPECT_FALSE(SharedUI::Settings::IsSFXOn());
    // Neither tap reached the touch surface behind: the player was never steered.
    EXPECT_FALSE(input->Touched);

    Frames(finger->Tap(gear));
    Frames(20);
    EXPECT_FALSE(panel->ActiveSelf());
}

// The start screen's own settings: a gear in the corner that opens into the vibration and
// sound switches. Folded, the switches are neither seen nor tapped: a tap where one will be
// starts the game instead.
TEST_F(HudTest, TheStartScreensSettingsUnfoldFromTheGearAndTheirSwitchesAreOnlyThereWhenOpen) {
    GameObject* panel = World::Find("HUD/StartMenu/Settings");
    ASSERT_NE(panel, nullptr);
    auto* view = panel->GetComponent<RectTransform>();
    const Rect folded = view->GetWorldRect();
    EXPECT_GT(folded.Center().x, 440);  // top right
    EXPECT_GT(folded.Center().y, 840);
    const Vec2 vibrationAt = ScreenPointOf("HUD/StartMenu/Settings/Content/VibrationToggle");
    EXPECT_FALSE(folded.Contains(vibrationAt));

    // Unfolded by a tap on the gear, the panel grows to its content.
    Frames(finger->Tap(folded.Center()));
    Frames(30);
    EXPECT_TRUE(hud->StartMenu->ActiveSelf());
    const Rect open = view->GetWorldRect();
    EXPECT_TRUE(open.Contains(vibrationAt));
    EXPECT_GT(open.height, folded.height * 2);
    EXPECT_TRUE(SharedUI::Settings::IsVibrationOn());
    Frames(finger->Tap(vibrationAt));
    EXPECT_FALSE(SharedUI::Settings::IsVibrationOn());
    EXPECT_EQ(Prefs::GetInt("vibration", -1), 0);
    EXPECT_TRUE(SharedUI::Settings::IsSFXOn());
    Frames(finger->Tap(ScreenPointOf("HUD/StartMenu/Settings/Content/SoundToggle")));
    EXPECT_FALSE(SharedUI::Settings::IsSFXOn());
    EXPECT_TRUE(hud->StartMenu->ActiveSelf());

    // Folded again, the same spot is the start screen's: the tap begins play.
    Frames(finger->Tap(open.Center() + Vec2(0, open.height * 0.5f - 40)));
    Frames(30);
    EXPECT_NEAR(view->GetWorldRect().height, folded.height, 0.5f);
    Frames(finger->Tap(vibrationAt));
    EXPECT_FALSE(SharedUI::Settings::IsVibrationOn());  // the hidden switch was not hit
    EXPECT_FALSE(hud->StartMenu->ActiveSelf());
}

TEST_F(HudTest, TapsAndMoneyAreHeardUntilSoundIsSwitchedOff) {
    EXPECT_EQ(Audio::Mixer().VoiceCount(), 0);
    Begin();
    EXPECT_EQ(Audio::Mixer().VoiceCount(), 1);  // the start tap clicks
    Frames(30);
    ASSERT_EQ(Audio::Mixer().VoiceCount(), 0);
    Frames(finger->KeyPress(Key::C));
    EXPECT_EQ(Audio::Mixer().VoiceCount(), 1);  // the counter's coin blip
    Frames(30);

    SharedUI::Settings::SetSFXOn(false);
    Frames(finger->KeyPress(Key::C));
    Frames(finger->Tap(ScreenPointOf("HUD/GameMenu/GearMenu/GearButton")));
    EXPECT_EQ(Audio::Mixer().VoiceCount(), 0);
}

TEST_F(HudTest, TheShopLoadedAgainKeepsOneSoundPlayerAndItsNewHudStillSounds) {
    Begin();
    SharedUI::HyperAudioManager* player = SharedUI::HyperAudioManager::Instance();
    ASSERT_NE(player, nullptr);
    SceneManager::LoadScene(1);  // as a level advance does
    Frames(3);
    EXPECT_EQ(SharedUI::HyperAudioManager::Instance(), player);
    EXPECT_EQ(World::FindObjectsOfType<SharedUI::HyperAudioManager>().size(), 1u);
    EXPECT_EQ(World::FindObjectsOfType<Vibration>().size(), 1u);

    hud = UIManager::Instance.Get();
    ASSERT_NE(hud, nullptr);
    EXPECT_TRUE(hud->StartMenu->ActiveSelf());
    Frames(30);
    ASSERT_EQ(Audio::Mixer().VoiceCount(), 0);
    Begin();
    EXPECT_EQ(Audio::Mixer().VoiceCount(), 1);
}

}  // namespace
