// The player as the level makes it, steered by a scripted finger through the HUD's touch
// surface: it runs over a bean from the level's own template and picks it up, then stands
// still in a factory intake and unloads it there.
#include "PlayerFixtures.h"
#include "StickFixture.h"
#include "platform/data/Levels.h"
#include "player/AnimEventManager.h"

// Stands in for the stick's hit trigger on the level's player.
class SwingRecorder : public Behaviour {
    COFFEE_COMPONENT(SwingRecorder, Behaviour)
    std::vector<std::string> calls;
    void ActivateCol() { calls.push_back("on"); }
    void DeactiveCol() { calls.push_back("off"); }
};
REGISTER_COMPONENT(SwingRecorder)
void SwingRecorder::Reflect(TypeBuilder<SwingRecorder>& t) {
    t.Method("ActivateCol", &SwingRecorder::ActivateCol);
    t.Method("DeactiveCol", &SwingRecorder::DeactiveCol);
}

namespace {

std::string Joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
}

class PlayerIntegrationTest : public StickTest {
protected:
    void SetUp() override {
        StickTest::SetUp();
        Pool::InitPool();
        Prefs::UseMemory();
        LevelLoad::OnSaveData.Clear();
        AndroidDevice::Configure({});
        Vibration::vibrator = JavaObject{};
        PlayerController::Instance = nullptr;
        ASSERT_TRUE(Levels::Open(COFFEE_SOURCE_LEVELS)) << Joined(Levels::Problems());
    }
    void TearDown() override {
        StickTest::TearDown();
        Pool::InitPool();
        Levels::Close();
        Prefs::UseMemory();
        LevelLoad::OnSaveData.Clear();
        AndroidDevice::Configure({});
    }
};

TEST_F(PlayerIntegrationTest, TheFingerRunsThePlayerOverABeanAndUnloadsItInAnIntake) {
    ShopScene::Floor(-20, 20, -20, 40);
    ShopScene::MainCamera({50, 0, 0});
    Build(1.0f, [](InputManager& m, JoyPad&) { m.DragMinDelta = 0.003f; });

    GameObject* playerTemplate = Levels::Template("Player");
    ASSERT_NE(playerTemplate, nullptr);
    auto* player = Instantiate(playerTemplate)->GetComponent<PlayerController>();
    ASSERT_NE(player, nullptr);
    GameObject* beanTemplate = Levels::Template("Bean_red");
    ASSERT_NE(beanTemplate, nullptr);
    GameObject* ground = GameObject::Create("Loose items");
    Item* bean = beanTemplate->GetComponent<Item>()->Create(ground->transform(), {0, 0.15f, 3});
    Container_Grid* intake = ShopScene::Intake({0, 0, 7});
    Frames(2);
    ASSERT_EQ(PlayerController::Instance.Get(), player);
    ASSERT_TRUE(player->CanMove);
    EXPECT_EQ(player->ItemCount(ItemType::Bean_red), 0);

    // The finger goes down and slides up the screen: with the camera looking north the
    // player runs north, over the bean, into the intake.
    const Vec2 press{270, 400};
    script->PointerDown(press);
    script->MoveOver(press, press + Vec2{0, 120}, 10, 1);
    int frames = 0;
    while (player->transform()->Position().z < 6.8f && frames < 240) {
        Frames(1);
        ++frames;
    }
    ASSERT_LT(frames, 240) << "the player never reached the intake; it is at z = " << player->transform()->Position().z;
    EXPECT_NEAR(player->transform()->Position().x, 0, 0.05f);
    EXPECT_GT(player->rb->velocity().z, 5.0f);
    EXPECT_TRUE(player->Anim->GetBool("IsRunning"));
    // The bean went onto the back on the way.
    EXPECT_EQ(player->ItemCount(ItemType::Bean_red), 1);
    EXPECT_EQ(bean->transform()->Parent(), player->CarryDatas.at(ItemCarryType::Back)->transform());
    EXPECT_TRUE(::Near(bean->transform()->LossyScale(), Vec3::One(), 1e-4f));  // the layout's scale does not shrink it
    EXPECT_TRUE(intake->IsEngaged(player));
    EXPECT_EQ(intake->StackSize(), 0);  // nothing moves while the finger is down

    // The finger lifts: the player stops and the intake takes the bean.
    script->PointerUp(press + Vec2{0, 120});
    Frames(30);
    EXPECT_TRUE(::Near(Flat(player->rb->velocity()), Vec3::Zero(), 1e-3f));
    EXPECT_FALSE(player->Anim->GetBool("IsRunning"));
    EXPECT_EQ(player->ItemCount(ItemType::Bean_red), 0);
    EXPECT_EQ(intake->StackSize(), 1);
    EXPECT_EQ(bean->transform()->Parent(), intake->transform());
    // The level's player, bean and stick go through all of it without a complaint.
    for (const Log::Line& l : log.Lines()) EXPECT_NE(l.level, Log::Level::Error) << l.text;
}

TEST_F(PlayerIntegrationTest, TheLevelsPlayerRunsSwingsAmongTreesAndCarriesCupsInBothHands) {
    ShopScene::Floor();
    ShopScene::MainCamera({50, 0, 0});
    Build(1.0f, [](InputManager& m, JoyPad&) { m.DragMinDelta = 0.003f; });
    auto* player = Instantiate(Levels::Template("Player"))->GetComponent<PlayerController>();
    Animator* anim = player->Anim.Get();
    ASSERT_NE(anim, nullptr);
    auto* events = player->Graphics->GetComponent<AnimEventManager>();
    ASSERT_NE(events, nullptr);
    GameObject* stick = player->Stick.Get();
    ASSERT_NE(stick, nullptr);
    auto* hit = stick->AddComponent<SwingRecorder>();
    events->Stick = hit;
    Frames(2);
    EXPECT_EQ(anim->GetCurrentStateName(0), "Idle");

    // Running: the base layer follows "IsRunning".
    const Vec2 press{270, 400};
    script->PointerDown(press);
    script->MoveOver(press, press + Vec2{120, 0}, 5, 1);
    Frames(20);
    EXPECT_EQ(anim->GetCurrentStateName(0), "Run");
    EXPECT_GT(player->rb->velocity().x, 5.0f);
    script->PointerUp(press + Vec2{120, 0});
    Frames(20);
    EXPECT_EQ(anim->GetCurrentStateName(0), "Idle");

    // Among trees the stick comes out and the swing's events open and close its hit volume.
    ShopScene::Volume("Tree", player->transform()->Position() + Vec3{0, 1, 0});
    Frames(2);
    EXPECT_TRUE(stick->ActiveSelf());
    EXPECT_EQ(anim->GetCurrentStateName(1), "Swing");
    EXPECT_FLOAT_EQ(anim->GetLayerWeight(1), 1);
    Frames(72);  // two swings of 0.6 s
    EXPECT_EQ(hit->calls, (std::vector<std::string>{"on", "off", "on", "off"}));

    // Cups go to both hands: the carry layer takes the arms.
    GameObject* ground = GameObject::Create("Loose items");
    Levels::Template("Cup")->GetComponent<Item>()->Create(ground->transform(), player->transform()->Position());
    Frames(30);
    EXPECT_EQ(player->ItemCount(ItemType::Cup), 1);
    EXPECT_FLOAT_EQ(anim->GetLayerWeight(2), 1);
    for (const Log::Line& l : log.Lines()) EXPECT_NE(l.level, Log::Level::Error) << l.text;
}

}  // namespace
