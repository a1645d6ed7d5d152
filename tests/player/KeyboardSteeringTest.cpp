// The desktop's keyboard: the arrow keys and W A S D are the stick pushed all the way over,
// through the same touch and drag events a finger sends, a finger and the keys never share
// a touch, and Escape closes the gear menu.
#include "PlayerFixtures.h"
#include "StickFixture.h"
#include "platform/anim/AnimationClip.h"
#include "platform/anim/ClipPlayer.h"
#include "platform/data/Levels.h"
#include "ui/Setting.h"

namespace {

using Lines = std::vector<std::string>;

class KeyboardSteeringTest : public StickTest {
protected:
    static constexpr Vec2 kPress{270, 400};
    void Press(std::initializer_list<Key> keys) {
        for (Key k : keys) script->KeyDown(k);
        Frames(1);
    }
    void Release(std::initializer_list<Key> keys) {
        for (Key k : keys) script->KeyUp(k);
        Frames(1);
    }
};

TEST_F(KeyboardSteeringTest, KeysSteerAsTheStickPushedAllTheWayOver) {
    struct Case {
        std::initializer_list<Key> keys;
        const char* drag;
    };
    const Case cases[] = {
        {{Key::Up}, "Drag (0, 0, 1) x1"},          {{Key::W}, "Drag (0, 0, 1) x1"},
        {{Key::Down}, "Drag (0, 0, -1) x1"},       {{Key::S}, "Drag (0, 0, -1) x1"},
        {{Key::Left}, "Drag (-1, 0, 0) x1"},       {{Key::A}, "Drag (-1, 0, 0) x1"},
        {{Key::Right}, "Drag (1, 0, 0) x1"},       {{Key::D}, "Drag (1, 0, 0) x1"},
        {{Key::Up, Key::Right}, "Drag (0.71, 0, 0.71) x1"},
        {{Key::W, Key::A}, "Drag (-0.71, 0, 0.71) x1"},
        {{Key::Down, Key::D}, "Drag (0.71, 0, -0.71) x1"},
        {{Key::Up, Key::W}, "Drag (0, 0, 1) x1"},   // one direction, however many keys
        {{Key::Left, Key::Right}, "Drag (0, 0, 0) x1"},  // as a finger resting on the pad's centre
    };
    // A finger dragging at the pad's range for comparison: magnitudes would follow the
    // distance, keys are always all the way over.
    Build(1.0f, [](InputManager& m, JoyPad&) {
        m.DragMinDelta = 0.003f;
        m.DistanceSensitive = true;
    });
    for (const Case& c : cases) {
        std::string keys;
        for (Key k : c.keys) keys += std::string(KeyName(k)) + " ";
        SCOPED_TRACE(keys);
        Press(c.keys);
        EXPECT_EQ(recorder->Take(), (Lines{"OnDrag true", c.drag}));
        Frames(2);
        EXPECT_EQ(recorder->Take(), Lines(2, c.drag));
        EXPECT_TRUE(manager->KeySteer);
        EXPECT_FALSE(manager->Touched);
        EXPECT_TRUE(Near(stick->Position().XY(), kHome)) << "the pad stays home";
        Release(c.keys);
        EXPECT_EQ(recorder->Take(), (Lines{"OnDrag false"}));
        EXPECT_FALSE(manager->KeySteer);
    }
}

TEST_F(KeyboardSteeringTest, ChangingKeysTurnsWithinOneTouch) {
    Build();
    Press({Key::W});
    Press({Key::D});
    Release({Key::W});
    Release({Key::D});
    EXPECT_EQ(recorder->Take(),
              (Lines{"OnDrag true", "Drag (0, 0, 1) x1", "Drag (0.71, 0, 0.71) x1", "Drag (1, 0, 0) x1", "OnDrag false"}));
}

TEST_F(KeyboardSteeringTest, AFingerAndTheKeysNeverShareATouch) {
    Build(1.0f, [](InputManager& m, JoyPad&) { m.DragMinDelta = 0.003f; });

    // The finger first: keys pressed meanwhile wait for it to lift, then steer if still held.
    Down(kPress);
    Press({Key::D});
    MoveTo(kPress + Vec2{0, 100});
    EXPECT_EQ(recorder->Take(), (Lines{"OnDrag true", "OnHold false", "Drag (0, 0, 1) x1"}));
    Up(kPress + Vec2{0, 100});  // in the same frame
    EXPECT_EQ(recorder->Take(), (Lines{"OnDrag false", "OnDrag true", "Drag (1, 0, 0) x1"}));
    Release({Key::D});
    EXPECT_EQ(recorder->Take(), (Lines{"OnDrag false"}));

    // The keys first: a finger put down meanwhile is not heard, not even when it lifts.
    Press({Key::A});
    Down(kPress);
    MoveTo(kPress + Vec2{0, 100});
    EXPECT_TRUE(Near(stick->Position().XY(), kHome)) << "the pad did not come to the finger";
    Up(kPress + Vec2{0, 100});
    EXPECT_EQ(recorder->Take(), Lines({"OnDrag true", "Drag (-1, 0, 0) x1", "Drag (-1, 0, 0) x1",
                                       "Drag (-1, 0, 0) x1", "Drag (-1, 0, 0) x1"}));
    Release({Key::A});
    EXPECT_EQ(recorder->Take(), (Lines{"OnDrag false"}));

    // Keys let go while that finger is still down: the finger stays unheard until it lifts,
    // and the next finger steers as ever.
    Press({Key::A});
    Down(kPress);
    Release({Key::A});
    MoveTo(kPress + Vec2{100, 0});
    Up(kPress + Vec2{100, 0});
    EXPECT_EQ(recorder->Take(), (Lines{"OnDrag true", "Drag (-1, 0, 0) x1", "Drag (-1, 0, 0) x1", "OnDrag false"}));
    Down(kPress);
    MoveTo(kPress + Vec2{100, 0});
    Up(kPress + Vec2{100, 0});
    EXPECT_EQ(recorder->Take(), (Lines{"OnDrag true", "OnHold false", "Drag (1, 0, 0) x1", "OnDrag false"}));
}

TEST_F(KeyboardSteeringTest, LosingFocusLetsGoOfTheKeys) {
    Build();
    Press({Key::Up});
    script->FocusChange(false);
    Frames(1);
    EXPECT_EQ(recorder->Take(), (Lines{"OnDrag true", "Drag (0, 0, 1) x1", "OnDrag false"}));
    Frames(3);
    EXPECT_TRUE(recorder->Take().empty());
}

TEST_F(KeyboardSteeringTest, EscapeClosesTheOpenGearMenu) {
    AnimationClip open, close;
    open.SetName("Setting_Open");
    close.SetName("Setting_Close");
    for (AnimationClip* clip : {&open, &close}) {
        ClipTrack t;
        t.scale = {{0, Vec3::One()}, {0.3f, Vec3::One()}};
        clip->tracks = {t};
        clip->Prepare();
    }
    Prefs::UseMemory();
    GameObject* menu = GameObject::Create("GearMenu");
    menu->SetActive(false);
    auto* anim = menu->AddComponent<ClipPlayer>();
    anim->playAutomatically = false;
    anim->clips = {&open, &close};
    auto* setting = menu->AddComponent<Setting>();
    setting->Anim = anim;
    setting->VibrationIcon = menu->AddComponent<Image>();
    menu->SetActive(true);
    Frames(1);

    script->KeyPress(Key::Escape);
    Frames(2);
    EXPECT_FALSE(setting->IsOpen);
    EXPECT_FALSE(anim->IsPlaying()) << "Escape with the menu shut does nothing";

    setting->OnGearClick();
    ASSERT_TRUE(setting->IsOpen);
    script->KeyPress(Key::Escape);
    Frames(2);
    EXPECT_FALSE(setting->IsOpen);
    EXPECT_TRUE(anim->IsPlaying("Setting_Close"));
}

// The level's own player, on a floor, with the camera looking north.
class KeyboardPlayerTest : public KeyboardSteeringTest {
protected:
    void SetUp() override {
        KeyboardSteeringTest::SetUp();
        Pool::InitPool();
        Prefs::UseMemory();
        LevelLoad::OnSaveData.Clear();
        AndroidDevice::Configure({});
        Vibration::vibrator = JavaObject{};
        PlayerController::Instance = nullptr;
        ASSERT_TRUE(Levels::Open(COFFEE_SOURCE_LEVELS));
        ShopScene::Floor(-20, 20, -20, 40);
        ShopScene::MainCamera({50, 0, 0});
        Build(1.0f, [](InputManager& m, JoyPad&) { m.DragMinDelta = 0.003f; });
        player = Instantiate(Levels::Template("Player"))->GetComponent<PlayerController>();
        ASSERT_NE(player, nullptr);
    }
    void TearDown() override {
        KeyboardSteeringTest::TearDown();
        Pool::InitPool();
        Levels::Close();
        Prefs::UseMemory();
        LevelLoad::OnSaveData.Clear();
        AndroidDevice::Configure({});
    }
    Vec3 Velocity() const { return Flat(player->rb->velocity()); }
    PlayerController* player = nullptr;
};

TEST_F(KeyboardPlayerTest, TheKeysRunThePlayerAsTheStickDoesAndLettingGoIsStandingStill) {
    GameObject* ground = GameObject::Create("Loose items");
    Item* bean = Levels::Template("Bean_red")->GetComponent<Item>()->Create(ground->transform(), {0, 0.15f, 3});
    Container_Grid* intake = ShopScene::Intake({0, 0, 7});
    Frames(2);

    // The stick pushed right, then D: the same run.
    script->PointerDown(kPress);
    script->MoveOver(kPress, kPress + Vec2{120, 0}, 5, 1);
    Frames(20);
    const Vec3 byFinger = Velocity();
    ASSERT_GT(byFinger.x, 5.0f);
    script->PointerUp(kPress + Vec2{120, 0});
    Frames(20);
    ASSERT_TRUE(::Near(Velocity(), Vec3::Zero(), 1e-3f));
    script->KeyDown(Key::D);
    Frames(20);
    EXPECT_TRUE(::Near(Velocity(), byFinger, 1e-3f)) << Velocity().x << " against " << byFinger.x;
    EXPECT_TRUE(player->Anim->GetBool("IsRunning"));
    script->KeyUp(Key::D);
    Frames(20);
    EXPECT_TRUE(::Near(Velocity(), Vec3::Zero(), 1e-3f));
    EXPECT_FALSE(player->Anim->GetBool("IsRunning"));

    // Back to the middle, then W runs north over the bean into the intake.
    const float x = player->transform()->Position().x;
    script->KeyDown(Key::A);
    int frames = 0;
    for (; player->transform()->Position().x > 0.05f && frames < 240; ++frames) Frames(1);
    script->KeyUp(Key::A);
    script->KeyDown(Key::W);
    Frames(1);
    ASSERT_LT(frames, 240) << "the player never came back from x = " << x;
    for (frames = 0; player->transform()->Position().z < 6.8f && frames < 240; ++frames) Frames(1);
    ASSERT_LT(frames, 240) << "the player never reached the intake; it is at z = " << player->transform()->Position().z;
    EXPECT_EQ(player->ItemCount(ItemType::Bean_red), 1);
    EXPECT_TRUE(intake->IsEngaged(player));
    EXPECT_EQ(intake->StackSize(), 0) << "nothing moves while a key is down";

    // Letting go is lifting the finger: the player stops and the intake takes the bean.
    script->KeyUp(Key::W);
    Frames(30);
    EXPECT_TRUE(::Near(Velocity(), Vec3::Zero(), 1e-3f));
    EXPECT_EQ(player->ItemCount(ItemType::Bean_red), 0);
    EXPECT_EQ(intake->StackSize(), 1);
    EXPECT_EQ(bean->transform()->Parent(), intake->transform());
}

}  // namespace
