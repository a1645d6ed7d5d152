// The player: steering relative to the camera, the ground probes along edges, turning,
// axe mode among trees, the deplete handshake with a real container, the HUD's inventory
// event, cup pulses, saving, Plug, capacity and speed levels, and the swing's events.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "PlayerFixtures.h"
#include "platform/physics/Physics.h"
#include "customers/UIManager.h"
#include "platform/data/Levels.h"
#include "platform/data/Reflection.h"
#include "platform/ui/Text.h"
#include "player/AnimEventManager.h"
#include "player/Coin_UI.h"

// Stands in for the stick's hit trigger: logs the switches the swing's events reach.
class StickSwitch : public Behaviour {
    COFFEE_COMPONENT(StickSwitch, Behaviour)
    std::vector<std::string> calls;
    void ActivateCol() { calls.push_back("on@" + std::to_string(Time::FrameCount())); }
    void DeactiveCol() { calls.push_back("off@" + std::to_string(Time::FrameCount())); }
};
REGISTER_COMPONENT(StickSwitch)
void StickSwitch::Reflect(TypeBuilder<StickSwitch>& t) {
    t.Method("ActivateCol", &StickSwitch::ActivateCol);
    t.Method("DeactiveCol", &StickSwitch::DeactiveCol);
}

namespace {

using Lines = std::vector<std::string>;

class PlayerControllerTest : public PlayerTest {
protected:
    // Floor, camera looking north at 50 degrees, input and player; everything started.
    PlayerController* Scene(const PlayerSpec& spec = {}, float cameraYaw = 0) {
        ShopScene::Floor();
        ShopScene::MainCamera({50, cameraYaw, 0});
        input = MakeInput();
        PlayerController* p = MakePlayer(spec);
        Frames(1);
        return p;
    }
    // Items land on the player 12 frames after the pick; the arrival callback a frame later.
    void Pick(PlayerController* p, Item* tmpl, int n) {
        for (int i = 0; i < n; ++i) ASSERT_TRUE(p->PickItem(tmpl->Create(nullptr, p->transform()->Position())));
        Frames(14);
    }
    static float Yaw(const Transform* t) { return std::atan2(t->Forward().x, t->Forward().z) * Mathf::Rad2Deg; }

    InputManager* input = nullptr;
};

TEST_F(PlayerControllerTest, WhenCreatedItIsTheInstanceWithLevelZeroEverywhere) {
    PlayerController* p = Scene();
    EXPECT_EQ(PlayerController::Instance.Get(), p);
    EXPECT_EQ(p->Anim.Get(), p->Graphics->GetComponent<Animator>());
    EXPECT_EQ(p->rb.Get(), p->GetComponent<Rigidbody>());
    EXPECT_FLOAT_EQ(p->MoveSpeed, 5.5f);
    EXPECT_EQ(back->capacity, 6);
    EXPECT_EQ(hand->capacity, 4);
    EXPECT_TRUE(p->CanMove);
    EXPECT_EQ(p->camTransfrom.Get(), Camera::Main()->transform());
    EXPECT_TRUE(p->IsPlayer());
    EXPECT_TRUE(p->AutoDeplete());
    EXPECT_EQ(input->OnDrag.Count(), 1u);
    EXPECT_EQ(input->Drag.Count(), 1u);
}

TEST_F(PlayerControllerTest, TheStickSteersRelativeToTheCameraHeading) {
    // Stick up the screen is the camera's forward on the floor, whatever its pitch.
    const float s = std::sqrt(0.5f);
    struct Case {
        float cameraYaw;
        Vec3 stick;
        Vec3 expected;
    } cases[] = {
        {0, {0, 0, 1}, {0, 0, 1}},     {0, {1, 0, 0}, {1, 0, 0}},   {90, {0, 0, 1}, {1, 0, 0}},
        {90, {1, 0, 0}, {0, 0, -1}},   {180, {0, 0, 1}, {0, 0, -1}}, {-90, {0, 0, 1}, {-1, 0, 0}},
        {45, {0, 0, 1}, {s, 0, s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("camera yaw " + std::to_string(c.cameraYaw));
        ResetEngine();
        PlayerController* p = Scene({}, c.cameraYaw);
        Frames(30);  // settled on the floor
        input->Drag.Raise(c.stick, 1.0f);
        EXPECT_TRUE(Near(p->MoveDirection, c.expected));
        EXPECT_FLOAT_EQ(p->Speed, 5.5f);
        const Vec3 from = p->transform()->Position();
        Frames(30);  // 0.5 s: the velocity is set every physics step
        EXPECT_TRUE(Near(Flat(p->rb->velocity()), c.expected * 5.5f, 1e-3f));
        EXPECT_TRUE(Near(Flat(p->transform()->Position() - from), c.expected * 5.5f * 0.5f, 0.12f));
        EXPECT_NEAR(p->transform()->Position().y, 0, 0.02f);  // still standing on the floor
    }
}

TEST_F(PlayerControllerTest, MagnitudeScalesTheSpeedAndAZeroDirectionStandsStill) {
    PlayerController* p = Scene();
    input->Drag.Raise({0, 0, 1}, 0.25f);
    EXPECT_FLOAT_EQ(p->Speed, 5.5f * 0.25f);
    Frames(6);
    EXPECT_NEAR(p->rb->velocity().z, 5.5f * 0.25f, 1e-3f);
    input->Drag.Raise(Vec3::Zero(), 1.0f);  // a finger that has not moved
    EXPECT_EQ(p->MoveDirection, Vec3::Zero());
    Frames(3);
    EXPECT_TRUE(Near(Flat(p->rb->velocity()), Vec3::Zero()));
}

TEST_F(PlayerControllerTest, FingerDownStopsTheStationsAndFingerUpStartsThem) {
    PlayerController* p = Scene();
    auto* station = GameObject::Create("Station")->AddComponent<PlayerProbe>();
    p->AddForDepleteCallBack(station->Callback(), false);
    input->Drag.Raise({1, 0, 0}, 1.0f);
    Frames(3);
    ASSERT_TRUE(p->Anim->GetBool("IsRunning"));

    // Touching without dragging: told to stop, not running, no movement.
    input->OnDrag.Raise(true);
    EXPECT_EQ(station->Take(), Lines{"stop"});
    EXPECT_FALSE(p->Anim->GetBool("IsRunning"));
    EXPECT_EQ(p->Speed, 0);
    Frames(3);
    EXPECT_TRUE(Near(Flat(p->rb->velocity()), Vec3::Zero()));

    // Lifting the finger: standing still, the stations may exchange.
    input->OnDrag.Raise(false);
    EXPECT_EQ(station->Take(), Lines{"start"});
    Frames(3);
    EXPECT_TRUE(Near(Flat(p->rb->velocity()), Vec3::Zero()));
    EXPECT_FALSE(p->Anim->GetBool("IsRunning"));
}

TEST_F(PlayerControllerTest, AFlickAtTouchUpTurnsThePlayerWithoutMovingIt) {
    PlayerController* p = Scene();
    // What the input manager sends for a quick slide: the flick, then the end of the touch.
    input->Drag.Raise({1, 0, 0}, 1.5f);
    input->OnDrag.Raise(false);
    const Vec3 from = p->transform()->Position();
    Frames(30);
    EXPECT_TRUE(Near(p->Graphics->Forward(), {1, 0, 0}, 0.011f));
    EXPECT_TRUE(Near(Flat(p->transform()->Position() - from), Vec3::Zero(), 1e-3f));
}

TEST_F(PlayerControllerTest, TheProbeFanBendsThePathAlongAnEdgeAt30Degrees) {
    // The floor ends at x = 0; the player stands 0.1 m inside it and runs at 30 degrees to
    // the edge, off the floor. With s = 10 and a maximum of 45 the probes at 0, +-10 and
    // +-20 land beyond the edge and +30 points further out; -30 runs along the edge.
    ShopScene::Floor(-20, 0, -20, 40);
    // A level camera: a pitched one would bend a slanted stick direction on its way to the
    // floor, and the test wants exactly 30 degrees.
    ShopScene::MainCamera({0, 0, 0});
    input = MakeInput();
    PlayerSpec spec;
    spec.position = {-0.1f, 0, 0};
    spec.step = 10;
    spec.maxAngle = 45;
    spec.radius = 1;
    PlayerController* p = MakePlayer(spec);
    Frames(2);
    const Vec3 stick{std::sin(30 * Mathf::Deg2Rad), 0, std::cos(30 * Mathf::Deg2Rad)};
    input->Drag.Raise(stick, 1.0f);

    Vec3 d;
    float a = -1;
    ASSERT_TRUE(p->FindGround(d, a));
    EXPECT_FLOAT_EQ(a, 30);
    EXPECT_TRUE(Near(d, {0, 0, 1}));

    Frames(60);
    const float along = std::cos(30 * Mathf::Deg2Rad) * 5.5f;
    EXPECT_TRUE(Near(Flat(p->rb->velocity()), {0, 0, along}, 1e-3f));
    EXPECT_NEAR(p->transform()->Position().x, -0.1f, 1e-3f);  // slides along the edge
    EXPECT_NEAR(p->transform()->Position().y, 0, 0.02f);      // and stays on the floor
    EXPECT_GT(p->transform()->Position().z, along * 0.9f);
    // The model faces where the stick points, not where the path bent.
    EXPECT_TRUE(Near(p->Graphics->Forward(), stick, 0.011f));
}

TEST_F(PlayerControllerTest, GroundTestCases) {
    // The same edge: floor for x <= 0, the player 0.1 m inside, running 30 degrees off it.
    struct Case {
        const char* what;
        float step, maxAngle;
        bool mask;
        Vec3 at;
        bool found;
        float angle;
    } cases[] = {
        {"head-on floor", 10, 45, true, {-5, 0, 0}, true, 0},
        {"the 30-degree probe bends the path", 10, 45, true, {-0.1f, 0, 0}, true, 30},
        {"30 degrees is not below a maximum of 30", 10, 30, true, {-0.1f, 0, 0}, false, 0},
        {"a step of 15 reaches 30 on its second turn", 15, 45, true, {-0.1f, 0, 0}, true, 30},
        {"a step of 0 probes straight ahead only", 0, 45, true, {-0.1f, 0, 0}, false, 0},
        {"a maximum of 0 never finds floor", 10, 0, true, {-5, 0, 0}, false, 0},
        {"no mask: anywhere is floor", 10, 45, false, {30, 0, 0}, true, 0},
        {"off the floor nothing is hit", 10, 45, true, {30, 0, 0}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetEngine();
        ShopScene::Floor(-20, 0, -20, 20);
        PlayerSpec spec;
        spec.position = c.at;
        spec.step = c.step;
        spec.maxAngle = c.maxAngle;
        spec.radius = 1;
        spec.groundMask = c.mask;
        PlayerController* p = MakePlayer(spec);
        p->MoveDirection = {std::sin(30 * Mathf::Deg2Rad), 0, std::cos(30 * Mathf::Deg2Rad)};
        Physics::SyncTransforms();  // the floor's size reaches the physics world
        Vec3 d;
        float a = -1;
        EXPECT_EQ(p->FindGround(d, a), c.found);
        if (c.found) {
            EXPECT_FLOAT_EQ(a, c.angle);
        }
    }
}

TEST_F(PlayerControllerTest, WithoutFloorOrWithAZeroMaximumThePlayerOnlyFalls) {
    for (bool offTheFloor : {true, false}) {
        SCOPED_TRACE(offTheFloor ? "off the floor" : "maximum angle 0");
        ResetEngine();
        ShopScene::Floor(-20, 0, -20, 20);
        input = MakeInput();
        PlayerSpec spec;
        spec.position = offTheFloor ? Vec3{5, 2, 0} : Vec3{-5, 0, 0};
        spec.maxAngle = offTheFloor ? 45.0f : 0.0f;
        PlayerController* p = MakePlayer(spec);
        Frames(1);
        input->Drag.Raise({0, 0, 1}, 1.0f);
        Frames(12);
        EXPECT_TRUE(Near(Flat(p->rb->velocity()), Vec3::Zero()));
        if (offTheFloor) {
            EXPECT_LT(p->rb->velocity().y, -1.0f);  // gravity still acts
        }
    }
}

TEST_F(PlayerControllerTest, TheModelTurnsAtAboutRotationSpeedRadiansPerSecond) {
    // One physics step turns by the fraction RotationSpeed / e * dt of the angle, e being
    // the chord between the two directions: 10 / sqrt(2) * 0.02 of 90 degrees, 10 / 2 *
    // 0.02 of 180 degrees; a gap whose chord is under 0.2 closes in one step.
    struct Case {
        float targetYaw;
        float firstStep;  // degrees
    } cases[] = {{90, 90 * 10 / std::sqrt(2.0f) * 0.02f}, {180, 180 * 10 / 2.0f * 0.02f}, {10, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE("turn to " + std::to_string(c.targetYaw));
        ResetEngine();
        PlayerController* p = MakePlayer();
        Transform* model = p->Graphics.Get();
        p->MoveDirection = Quat::AngleAxis(c.targetYaw, Vec3::Up()) * Vec3::Forward();
        p->Speed = 0;
        p->CanMove = true;
        auto step = [&] {  // one physics step's worth of the controller
            Time::BeginFixedStep();
            p->FixedUpdate();
            Time::EndFixedStep();
        };
        step();
        float turned = std::fabs(Vec3::Angle(model->Forward(), Vec3::Forward()));
        EXPECT_NEAR(turned, c.firstStep, 0.05f);
        // Step by step it closes in without passing the stick direction.
        int steps = 1;
        float gap = Vec3::Angle(model->Forward(), p->MoveDirection);
        while ((model->Forward() - p->MoveDirection).Magnitude() > 0.01f && steps < 100) {
            step();
            const float next = Vec3::Angle(model->Forward(), p->MoveDirection);
            EXPECT_LT(next, gap);
            gap = next;
            ++steps;
        }
        EXPECT_LE(steps, int(std::ceil(c.targetYaw / (10 * 0.02f * Mathf::Rad2Deg))) + 1);
        EXPECT_NEAR(model->Forward().y, 0, 1e-5f);
    }
}

TEST_F(PlayerControllerTest, AxeModeFollowsOverlappingTreesOneByOne) {
    PlayerController* p = Scene();
    // Two overlapping tree volumes: A covers x in [-1, 1], B x in [0.5, 2.5].
    ShopScene::Volume("Tree", {0, 1, 10});
    Collider* b = ShopScene::Volume("Tree", {1.5f, 1, 10});
    ShopScene::Volume("Area", {1.5f, 1, 20});  // not a tree
    auto axe = [&] {
        return std::string(stick->ActiveSelf() ? "stick" : "-") + " " + p->Anim->GetCurrentStateName(1) + " " +
               std::to_string(int(p->Anim->GetLayerWeight(1)));
    };
    EXPECT_EQ(axe(), "- Idle 0");
    auto standAt = [&](Vec3 at) {
        p->transform()->SetPosition(at);
        Frames(3);
    };
    standAt({0.75f, 0, 10});  // in both
    EXPECT_EQ(p->TreeCount, 2);
    EXPECT_EQ(axe(), "stick Swing 1");
    standAt({2.2f, 0, 10});  // left A, still in B
    EXPECT_EQ(p->TreeCount, 1);
    EXPECT_EQ(axe(), "stick Swing 1");
    standAt({1.5f, 0, 20});  // only the area
    EXPECT_EQ(p->TreeCount, 0);
    EXPECT_EQ(axe(), "- Idle 0");

    // A tree that disappears while the player stands in it no longer counts.
    standAt({1.5f, 0, 10});
    EXPECT_EQ(axe(), "stick Swing 1");
    GameObject::Destroy(b->gameObject());
    Frames(3);
    EXPECT_EQ(p->TreeCount, 0);
    EXPECT_EQ(axe(), "- Idle 0");
}

TEST_F(PlayerControllerTest, AxeModeIsLeftAsItWasWhileCupsAreInTheHands) {
    PlayerController* p = Scene();
    Item* cup = Template("Cup", ItemType::Cup, ItemCarryType::Hand);
    ShopScene::Volume("Tree", {0, 1, 10});
    Pick(p, cup, 1);
    p->transform()->SetPosition({0, 0, 10});
    Frames(3);
    EXPECT_EQ(p->TreeCount, 1);
    EXPECT_FALSE(stick->ActiveSelf());  // no swinging with cups in the hands
    EXPECT_FLOAT_EQ(p->Anim->GetLayerWeight(1), 0);
    // Handing the cup over does not bring the axe out: only the next tree would.
    p->GetItem(ItemType::Cup);
    Frames(3);
    EXPECT_FALSE(stick->ActiveSelf());
    p->transform()->SetPosition({0, 0, 0});
    Frames(3);
    p->transform()->SetPosition({0, 0, 10});
    Frames(3);
    EXPECT_TRUE(stick->ActiveSelf());
}

TEST_F(PlayerControllerTest, TheSwingsEventsSwitchTheSticksHitVolume) {
    PlayerController* p = Scene();
    auto* hit = stick->AddComponent<StickSwitch>();
    auto* events = p->Graphics->gameObject()->AddComponent<AnimEventManager>();
    events->Stick = hit;
    // Called directly: 1 switches on, anything else off.
    events->ActivateCol(1);
    events->ActivateCol(0);
    events->ActivateCol(2);
    ASSERT_EQ(hit->calls.size(), 3u);
    EXPECT_EQ(hit->calls[0].substr(0, 3), "on@");
    EXPECT_EQ(hit->calls[1].substr(0, 4), "off@");
    EXPECT_EQ(hit->calls[2].substr(0, 4), "off@");
    hit->calls.clear();

    // Through the swing clip: on at 0.2 s and off at 0.4 s of every 0.5 s loop, only in axe mode.
    Frames(60);
    EXPECT_TRUE(hit->calls.empty());
    ShopScene::Volume("Tree", {0, 1, 0});
    Frames(61);
    ASSERT_GE(hit->calls.size(), 4u);
    EXPECT_EQ(hit->calls[0].substr(0, 3), "on@");
    EXPECT_EQ(hit->calls[1].substr(0, 4), "off@");
    const int on = std::stoi(hit->calls[0].substr(3)), off = std::stoi(hit->calls[1].substr(4));
    EXPECT_NEAR(off - on, 12, 1);  // 0.2 s
}

TEST_F(PlayerControllerTest, StandingStillInAContainerUnloadsItUntilTheFingerGoesDown) {
    PlayerController* p = Scene();
    Item* bean = Template("Bean_red", ItemType::Bean_red, ItemCarryType::Back);
    Pick(p, bean, 4);
    ASSERT_EQ(p->ItemCount(ItemType::Bean_red), 4);
    Container_Grid* intake = ShopScene::Intake({0, 0, 5}, ItemType::Bean_red, 0.1f);
    auto* hud = GameObject::Create("HUD")->AddComponent<PlayerProbe>();
    p->OnInventoryUpdate.Add(hud, &PlayerProbe::Inventory);

    // Walking in engages the container; nothing moves while the finger is down.
    input->OnDrag.Raise(true);
    p->transform()->SetPosition({0, 0, 5});
    Frames(30);
    EXPECT_TRUE(intake->IsEngaged(p));
    EXPECT_EQ(intake->StackSize(), 0);

    // Finger up: one bean every 0.1 s.
    input->OnDrag.Raise(false);
    Frames(13);
    EXPECT_EQ(intake->StackSize(), 2);
    EXPECT_EQ(hud->Take(), (Lines{"Bean_red 3", "Bean_red 2"}));
    // Finger down: the transfer stops.
    input->OnDrag.Raise(true);
    Frames(30);
    EXPECT_EQ(intake->StackSize(), 2);
    EXPECT_EQ(p->ItemCount(ItemType::Bean_red), 2);
    // Up again: the rest goes.
    input->OnDrag.Raise(false);
    Frames(30);
    EXPECT_EQ(intake->StackSize(), 4);
    EXPECT_EQ(p->ItemCount(ItemType::Bean_red), 0);
    EXPECT_EQ(hud->Take(), (Lines{"Bean_red 1", "Bean_red 0"}));
}

TEST_F(PlayerControllerTest, TheHudHearsEveryArrivalAndEveryItemTakenOut) {
    PlayerController* p = Scene();
    auto* hud = GameObject::Create("HUD")->AddComponent<PlayerProbe>();
    p->OnInventoryUpdate.Add(hud, &PlayerProbe::Inventory);
    Item* bean = Template("Bean_red", ItemType::Bean_red, ItemCarryType::Back);
    Item* cup = Template("Cup", ItemType::Cup, ItemCarryType::Hand);
    Pick(p, bean, 2);
    EXPECT_EQ(hud->Take(), (Lines{"Bean_red 1", "Bean_red 2"}));
    EXPECT_FLOAT_EQ(p->Anim->GetLayerWeight(2), 0);
    Pick(p, cup, 1);
    EXPECT_EQ(hud->Take(), Lines{"Cup 1"});
    EXPECT_FLOAT_EQ(p->Anim->GetLayerWeight(2), 1);  // carrying in the hands
    p->GetItem(ItemType::Cup);
    EXPECT_EQ(hud->Take(), Lines{"Cup 0"});
    EXPECT_FLOAT_EQ(p->Anim->GetLayerWeight(2), 0);
    p->GetItem(ItemType::Bean_red, 2);
    EXPECT_EQ(hud->Take(), (Lines{"Bean_red 1", "Bean_red 0"}));
    // Asking an empty stack hands out nothing and tells nobody.
    Log::Capture log;
    EXPECT_EQ(p->GetItem(ItemType::Bean_red), nullptr);
    EXPECT_TRUE(hud->Take().empty());
}

TEST_F(PlayerControllerTest, EachCupPicksAndLeavesWithOneShortPulseAndBeansWithNone) {
    PlayerController* p = Scene();
    Item* bean = Template("Bean_red", ItemType::Bean_red, ItemCarryType::Back);
    Item* cup = Template("Cup", ItemType::Cup, ItemCarryType::Hand);
    Log::Capture log;
    Pick(p, bean, 3);
    EXPECT_EQ(Pulses(), 0);
    Pick(p, cup, 3);
    EXPECT_EQ(Pulses(), 3);
    ASSERT_FALSE(AndroidDevice::VibratorCalls().empty());
    EXPECT_EQ(AndroidDevice::VibratorCalls().back().Text(),
              "vibrate(VibrationEffect{timings [25], amplitudes [-1], repeat -1})");
    p->GetItem(ItemType::Cup);
    EXPECT_EQ(Pulses(), 4);
    p->GetItem(ItemType::Bean_red);
    EXPECT_EQ(Pulses(), 4);
    // The vibration switch silences them.
    Setting::IsVibrating = false;
    p->GetItem(ItemType::Cup);
    EXPECT_EQ(Pulses(), 4);
}

TEST_F(PlayerControllerTest, TheTemporarySaveWritesTheCountOfEveryItemType) {
    PlayerController* p = Scene();
    Pick(p, Template("Bean_red", ItemType::Bean_red, ItemCarryType::Back), 2);
    Pick(p, Template("Cup", ItemType::Cup, ItemCarryType::Hand), 3);
    LevelLoad::OnSaveData.Raise();
    EXPECT_EQ(Prefs::All(), (std::vector<std::pair<std::string, int>>{{"Player_Storage_Bean_brown", 0},
                                                                      {"Player_Storage_Bean_red", 2},
                                                                      {"Player_Storage_Cash", 0},
                                                                      {"Player_Storage_Cup", 3}}));
    p->GetItem(ItemType::Cup);
    LevelLoad::OnSaveData.Raise();
    EXPECT_EQ(Prefs::GetInt("Player_Storage_Cup", -1), 2);
}

TEST_F(PlayerControllerTest, PlugDisconnectsTheStickAndLeavesTheBodyAlone) {
    PlayerController* p = Scene();
    auto* station = GameObject::Create("Station")->AddComponent<PlayerProbe>();
    p->AddForDepleteCallBack(station->Callback(), false);
    input->Drag.Raise({0, 0, 1}, 1.0f);
    Frames(6);
    p->Plug(false);
    EXPECT_FALSE(p->CanMove);
    EXPECT_EQ(input->Drag.Count(), 0u);
    // No more steering, touches or velocity writes: the body keeps what it had.
    input->Drag.Raise({1, 0, 0}, 1.0f);
    input->OnDrag.Raise(false);
    EXPECT_TRUE(Near(p->MoveDirection, {0, 0, 1}));
    EXPECT_TRUE(station->Take().empty());
    p->rb->SetVelocity({0, 0, 2});
    Frames(3);
    EXPECT_NEAR(p->rb->velocity().z, 2, 1e-3f);

    // The finger lifted while nobody listened: plugged in again, the player stands still
    // instead of running off with the speed it had.
    EXPECT_EQ(p->Speed, 0);
    EXPECT_FALSE(p->Anim->GetBool("IsRunning"));
    p->Plug(true);
    Frames(3);
    EXPECT_TRUE(Near(Flat(p->rb->velocity()), Vec3::Zero()));

    // Connecting twice keeps one connection: one stop per touch, not two.
    p->Plug(true);
    p->Plug(true);
    EXPECT_TRUE(p->CanMove);
    EXPECT_EQ(input->OnDrag.Count(), 1u);
    EXPECT_EQ(input->Drag.Count(), 1u);
    input->OnDrag.Raise(true);
    EXPECT_EQ(station->Take(), Lines{"stop"});
}

TEST_F(PlayerControllerTest, AnOpenPanelUnplugsTheStickUntilItCloses) {
    Log::Capture log;  // a bare HUD misses its widgets
    auto* hudObject = GameObject::Create("HUD");
    auto* hud = hudObject->AddComponent<UIManager>();
    PlayerController* p = Scene();
    ASSERT_EQ(UIManager::Instance.Get(), hud);
    hud->OnOpenPanel.Raise(true);
    EXPECT_FALSE(p->CanMove);
    EXPECT_EQ(input->Drag.Count(), 0u);
    hud->OnOpenPanel.Raise(false);
    EXPECT_TRUE(p->CanMove);
    EXPECT_EQ(input->Drag.Count(), 1u);
}

TEST_F(PlayerControllerTest, CapacityAndSpeedLevelsComeFromTheLayoutsAndPlayerSpeeds) {
    PlayerController* p = Scene();
    struct Case {
        int level, back, hand;
    } capacities[] = {{1, 9, 6}, {3, 16, 10}, {0, 6, 4}};
    for (const Case& c : capacities) {
        p->SetPlayerCapacity(c.level);
        EXPECT_EQ(back->capacity, c.back) << c.level;
        EXPECT_EQ(hand->capacity, c.hand) << c.level;
    }
    p->SetSpeedLevel(1);
    EXPECT_FLOAT_EQ(p->MoveSpeed, 7.0f);
    input->Drag.Raise({0, 0, 1}, 1.0f);
    EXPECT_FLOAT_EQ(p->Speed, 7.0f);
    p->Stop(true);
    EXPECT_EQ(p->Speed, 0);
    p->Stop(false);
    EXPECT_FLOAT_EQ(p->Speed, 7.0f);

    Log::Capture log;
    p->SetSpeedLevel(2);
    p->SetSpeedLevel(-1);
    EXPECT_FLOAT_EQ(p->MoveSpeed, 7.0f);
    EXPECT_EQ(log.Count("is outside PlayerSpeeds"), 2);
}

TEST_F(PlayerControllerTest, SwitchingThePlayerOffReturnsItToNoPool) {
    PlayerController* p = Scene();
    p->gameObject()->SetActive(false);
    EXPECT_FALSE(p->gameObject()->ActiveSelf());
    EXPECT_EQ(p->transform()->Parent(), nullptr);
    p->gameObject()->SetActive(true);
    Frames(2);
    EXPECT_EQ(PlayerController::Instance.Get(), p);
}

TEST_F(PlayerControllerTest, TheCoinLabelShowsThePlayersOwnCounter) {
    PlayerController* p = Scene();
    p->CurrentMoney = 42;
    GameObject* label = GameObject::Create("Coins");
    auto* text = label->AddComponent<Text>();
    auto* coins = label->AddComponent<Coin_UI>();
    coins->Text = text;
    Frames(1);
    EXPECT_EQ(text->text, "42");
    p->OnMoneyChange.Raise(7);
    EXPECT_EQ(text->text, "7");
}

// The counter follows the wallet: the saved amount from the first frame (whichever starts
// first, the label or the player), then every amount paid in or spent.
TEST_F(PlayerControllerTest, TheCoinLabelFollowsTheWallet) {
    Prefs::SetInt(UIManager::CashKey, 55);
    GameObject* label = GameObject::Create("Coins");
    auto* text = label->AddComponent<Text>();
    label->AddComponent<Coin_UI>()->Text = text;
    UIManager* wallet = GameObject::Create("HUD")->AddComponent<UIManager>();
    PlayerController* p = Scene();
    Frames(1);
    EXPECT_EQ(p->CurrentMoney, 55);
    EXPECT_EQ(text->text, "55");
    wallet->AddCash(10);
    EXPECT_EQ(text->text, "65");
    ASSERT_TRUE(wallet->SpendCash(60));
    EXPECT_EQ(text->text, "5");
    EXPECT_EQ(p->CurrentMoney, 5);
}

TEST_F(PlayerControllerTest, GroundMaskIsWrittenAsLayerNamesOrBits) {
    struct Case {
        const char* json;
        bool ok;
        uint32_t mask;
        const char* problem;
    } cases[] = {
        {R"(["Ground"])", true, 1u << 3, ""},
        {R"(["Ground", "Tree"])", true, (1u << 3) | (1u << 11), ""},
        {"[]", true, 0, ""},
        {"8", true, 8, ""},
        {R"(["Ground", "Lava"])", false, 0, "unknown layer \"Lava\""},
        {R"("Ground")", false, 0, "expected a list of layer names"},
        {"-1", false, 0, "a layer bit mask must lie in 0..4294967295"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        Value v;
        std::string error;
        ASSERT_TRUE(Value::ParseJson(c.json, v, error)) << error;
        ReadContext ctx;
        LayerMask mask;
        mask.value = 77;
        EXPECT_EQ(FieldTraits<LayerMask>::Read(mask, v, ctx), c.ok);
        if (c.ok) {
            EXPECT_EQ(mask.value, c.mask);
            EXPECT_TRUE(ctx.problems.empty());
        } else {
            EXPECT_EQ(mask.value, 77u);  // left as it was
            ASSERT_EQ(ctx.problems.size(), 1u);
            EXPECT_NE(ctx.problems[0].find(c.problem), std::string::npos) << ctx.problems[0];
        }
    }
}

TEST_F(PlayerControllerTest, TheCheckerReportsWhatAPlayerOrACameraRigLacks) {
    namespace fs = std::filesystem;
    char tmpl[] = "/tmp/coffee-player-XXXXXX";
    const fs::path dir = mkdtemp(tmpl);
    fs::copy_file(fs::path(COFFEE_SOURCE_LEVELS) / "settings.json", dir / "settings.json");
    std::ofstream(dir / "broken.json") << R"({"objects": [
      {"name": "Player", "layer": "Player",
       "components": [{"type": "PlayerController", "GroundMask": ["Ground"], "PlayerSpeeds": [],
                       "stayOnGroundStep": 0, "stayOnGroundMaxAngle": 45, "radius": -1, "RotationSpeed": -3,
                       "RawCarryDatas": [{"ref": "back"}]}],
       "children": [{"id": "back", "name": "Back", "components": [{"type": "CarryData_Column", "ColumnCount": 3, "CapacityLevels": [6]}]},
                    {"name": "PickUp", "components": [{"type": "PickUpVolume"}]}]},
      {"name": "Stray pick-up", "components": [{"type": "SphereCollider", "isTrigger": true}, {"type": "PickUpVolume"}]},
      {"name": "CameraRig",
       "components": [{"type": "CameraController", "FollowSpeed": -1},
                      {"type": "CameraFocusManager", "FocusDuration": -2}]},
      {"name": "Lonely focus", "components": [{"type": "CameraFocusManager", "FocusDuration": 2}]},
      {"name": "Coins", "components": [{"type": "Coin_UI"}]}]})";
    const std::vector<std::string> problems = Levels::Check((dir / "broken.json").string());
    std::string all;
    for (const auto& p : problems) all += p + "\n";
    const char* expected[] = {
        "'Player' (PlayerController): PlayerSpeeds needs at least one speed (level 0)",
        "'Player' (PlayerController): RotationSpeed must be 0 or more",
        "'Player' (PlayerController): radius must be 0 or more metres",
        "'Player' (PlayerController): stayOnGroundStep must be more than 0 degrees",
        "'Player' (PlayerController): needs Graphics",
        "'Player' (PlayerController): RawCarryDatas has no layout for carry type Hand",
        "'Player' (PlayerController): needs a Rigidbody on its own object",
        "'PickUp' (PickUpVolume): needs a trigger Collider on its own object",
        "'Stray pick-up' (PickUpVolume): no Carrier on its object or above it",
        "'CameraRig' (CameraController): FollowSpeed must be 0 or more seconds, is -1.0\n",
        "'CameraRig' (CameraController): no Camera on the rig or below it",
        "'CameraRig' (CameraFocusManager): FocusDuration must be 0 or more seconds, is -2.0\n",
        "'Lonely focus' (CameraFocusManager): needs a CameraController on its own object",
        "'Coins' (Coin_UI): needs Text",
    };
    for (const char* e : expected) EXPECT_NE(all.find(e), std::string::npos) << "wanted: " << e << "\n" << all;
    EXPECT_EQ(problems.size(), std::size(expected)) << all;
    fs::remove_all(dir);
}

}  // namespace

#include "platform/audio/Audio.h"
#include "player/PickSound.h"
#include "ui/SharedUI/HyperAudioManager.h"

namespace {
// The level's pick-up pop: one sound per item landing in the player's stacks, none when
// items leave.
TEST_F(PlayerControllerTest, PickSoundPopsOncePerArrivalAndNotWhenItemsLeave) {
    Audio::Start(false);
    PlayerController* p = Scene();
    GameObject::Create("Audio")->AddComponent<SharedUI::HyperAudioManager>();
    AudioClip clip;
    ToneLayer pop;
    pop.duration = 0.05f;
    clip.layers = {pop};
    clip.OnLoaded();
    SharedUI::HyperAudioEvent sound;
    sound.clip = &clip;
    GameObject::Create("Pick")->AddComponent<PickSound>()->Sound = &sound;
    Frames(1);

    Item* bean = Template("Bean_red", ItemType::Bean_red, ItemCarryType::Back);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(p->PickItem(bean->Create(nullptr, p->transform()->Position())));
    Frames(14);  // all three land in the same frame: three overlapping pops
    EXPECT_EQ(Audio::Mixer().VoiceCount(), 3);
    Frames(10);
    EXPECT_EQ(Audio::Mixer().VoiceCount(), 0);
    p->GetItem(ItemType::Bean_red)->gameObject()->SetActive(false);
    EXPECT_EQ(Audio::Mixer().VoiceCount(), 0);
    Audio::Shutdown();
}
}  // namespace
