// The camera rig: the offset it keeps, the critically damped follow (no overshoot, a steady
// lag behind a running player) and the temporary focus with the stick switched off.
#include <cmath>

#include "PlayerFixtures.h"

namespace {

// A finger that keeps dragging: sends the input manager's Drag in every Update, as the
// manager does while a drag lasts.
class Finger : public Behaviour {
public:
    Vec3 direction{0, 0, 1};
    bool dragging = true;
    void Update() override {
        if (dragging && InputManager::Instance) InputManager::Instance->Drag.Raise(direction, 1.0f);
    }
};

class CameraTest : public PlayerTest {
protected:
    // A rig at `rigAt` with its camera 20 m up and 15 m back, following nothing yet.
    CameraController* Rig(Vec3 rigAt = {0, 0, 0}, float followSpeed = 0.3f, float focusDuration = 2) {
        GameObject* rig = GameObject::Create("CameraRig");
        rig->SetActive(false);
        rig->transform()->SetPosition(rigAt);
        GameObject* cam = GameObject::Create("Main Camera", rig->transform());
        cam->SetTag("MainCamera");
        cam->transform()->SetLocalPosition({0, 20, -15});
        cam->transform()->SetLocalEulerAngles({50, 0, 0});
        camera = cam->AddComponent<Camera>();
        auto* controller = rig->AddComponent<CameraController>();
        controller->FollowSpeed = followSpeed;
        focus = rig->AddComponent<CameraFocusManager>();
        focus->FocusDuration = focusDuration;
        rig->SetActive(true);
        return controller;
    }
    // The shop as it starts: floor, input, player at the origin, rig on top of it.
    CameraController* Shop(float followSpeed = 0.3f) {
        ShopScene::Floor(-20, 20, -20, 80);
        input = MakeInput();
        player = MakePlayer();
        CameraController* rig = Rig({0, 0, 0}, followSpeed);
        Frames(1);
        return rig;
    }

    Camera* camera = nullptr;
    CameraFocusManager* focus = nullptr;
    InputManager* input = nullptr;
    PlayerController* player = nullptr;
};

TEST_F(CameraTest, TheRigFindsItsCameraAndTakesTheOffsetOnlyWhenAsked) {
    CameraController* rig = Rig({1, 2, 3});
    EXPECT_EQ(CameraController::Instance.Get(), rig);
    EXPECT_EQ(CameraController::Cam.Get(), camera->transform());
    EXPECT_EQ(CameraFocusManager::Instance.Get(), focus);
    EXPECT_EQ(focus->Controller.Get(), rig);

    GameObject* a = GameObject::Create("A");
    a->transform()->SetPosition({4, 0, -1});
    rig->SetTarget(a->transform(), true);
    EXPECT_EQ(rig->Target.Get(), a->transform());
    EXPECT_TRUE(Near(rig->StartOffset, {-3, 2, 4}));
    GameObject* b = GameObject::Create("B");
    b->transform()->SetPosition({9, 9, 9});
    rig->SetTarget(b->transform(), false);
    EXPECT_EQ(rig->Target.Get(), b->transform());
    EXPECT_TRUE(Near(rig->StartOffset, {-3, 2, 4}));  // unchanged
}

TEST_F(CameraTest, WhenTheFocusManagerStartsTheRigFollowsThePlayerAtTheLayoutsOffset) {
    ShopScene::Floor();
    MakeInput();
    PlayerSpec spec;
    spec.position = {2, 0, -1};
    player = MakePlayer(spec);
    CameraController* rig = Rig({2, 0, -4});
    Frames(1);
    EXPECT_EQ(rig->Target.Get(), player->transform());
    EXPECT_TRUE(Near(rig->StartOffset, {0, 0, -3}, 1e-3f));
}

TEST_F(CameraTest, TheFollowGlidesOntoItsGoalWithoutPassingIt) {
    for (float smoothing : {0.3f, 1.0f, 0.0f}) {
        SCOPED_TRACE("FollowSpeed " + std::to_string(smoothing));
        ResetEngine();
        CameraController* rig = Rig({0, 0, 0}, smoothing);
        GameObject* target = GameObject::Create("Target");
        rig->SetTarget(target->transform(), true);  // offset zero
        target->transform()->SetPosition({10, 0, -5});
        const Vec3 goal{10, 0, -5};
        float gap = Vec3::Distance(rig->transform()->Position(), goal);
        for (int i = 0; i < 60 * 6; ++i) {
            Frames(1);
            const Vec3 at = rig->transform()->Position();
            const float next = Vec3::Distance(at, goal);
            ASSERT_LE(next, gap + 1e-6f) << "frame " << i;  // never farther: never past the goal
            EXPECT_LE(at.x, 10 + 1e-5f);
            EXPECT_GE(at.z, -5 - 1e-5f);
            gap = next;
        }
        EXPECT_TRUE(Near(rig->transform()->Position(), goal, 1e-3f));
        EXPECT_LT(rig->Velocity.Magnitude(), 1e-2f);
    }
}

TEST_F(CameraTest, TheRigTrailsARunningPlayerByAConstantDistance) {
    CameraController* rig = Shop(0.3f);
    auto* finger = GameObject::Create("Finger")->AddComponent<Finger>();
    Frames(120);  // 2 s: running at 5.5 m/s and settled behind
    ASSERT_NEAR(player->rb->velocity().z, 5.5f, 1e-3f);
    auto lag = [&] { return player->transform()->Position().z + rig->StartOffset.z - rig->transform()->Position().z; };
    const float settled = lag();
    // A critically damped follow trails a constant velocity by velocity x smoothing time.
    EXPECT_NEAR(settled, 5.5f * 0.3f, 0.1f);
    for (int i = 0; i < 60; ++i) {
        Frames(1);
        EXPECT_NEAR(lag(), settled, 1e-3f) << "frame " << i;
    }
    // The rig stays exactly behind: nothing sideways or vertical.
    EXPECT_NEAR(rig->transform()->Position().x, player->transform()->Position().x + rig->StartOffset.x, 1e-3f);
    EXPECT_NEAR(rig->transform()->Position().y, player->transform()->Position().y + rig->StartOffset.y, 1e-2f);
    finger->dragging = false;
}

TEST_F(CameraTest, AFocusSwitchesTheStickOffForFocusDurationAndADraggingFingerSteersAtOnceAfter) {
    CameraController* rig = Shop(0.3f);
    GameObject* customer = GameObject::Create("Customer");
    customer->transform()->SetPosition({6, 0, 12});
    auto* finger = GameObject::Create("Finger")->AddComponent<Finger>();
    finger->dragging = false;

    focus->SetTemporaryFocus(customer->transform());
    const double started = Time::GameTimeExact();
    EXPECT_FALSE(player->CanMove);
    EXPECT_EQ(rig->Target.Get(), customer->transform());
    EXPECT_TRUE(focus->IsInvoking("FinishFocus"));

    // The finger goes down and drags during the focus: the player does not move.
    finger->dragging = true;
    const Vec3 standing = player->transform()->Position();
    int frames = 0;
    while (!player->CanMove && frames < 200) {
        Frames(1);
        ++frames;
        ASSERT_EQ(player->Speed, 0) << "frame " << frames;
    }
    EXPECT_NEAR(Time::GameTimeExact() - started, 2.0, 1.0 / 60 + 1e-6);
    EXPECT_TRUE(Near(Flat(player->transform()->Position() - standing), Vec3::Zero(), 1e-3f));
    // Meanwhile the rig framed the customer as it frames the player.
    EXPECT_TRUE(Near(rig->transform()->Position(), customer->transform()->Position() + rig->StartOffset, 0.05f));
    EXPECT_EQ(rig->Target.Get(), player->transform());

    // The next frame's drag reaches the player again.
    Frames(1);
    EXPECT_FLOAT_EQ(player->Speed, 5.5f);
    Frames(10);
    EXPECT_GT(player->transform()->Position().z - standing.z, 0.5f);
}

TEST_F(CameraTest, AFocusDuringAFocusRetargetsAtOnceAndTheFirstEndReturnsToThePlayer) {
    CameraController* rig = Shop(0.3f);
    GameObject* first = GameObject::Create("First");
    first->transform()->SetPosition({-6, 0, 6});
    GameObject* second = GameObject::Create("Second");
    second->transform()->SetPosition({6, 0, 6});
    focus->SetTemporaryFocus(first->transform());
    Frames(60);  // 1 s in
    focus->SetTemporaryFocus(second->transform());
    EXPECT_EQ(rig->Target.Get(), second->transform());
    Frames(61);  // the first focus's end
    EXPECT_EQ(rig->Target.Get(), player->transform());
    EXPECT_TRUE(player->CanMove);
    EXPECT_TRUE(focus->IsInvoking("FinishFocus"));  // the second end is still to come
    Frames(60);
    EXPECT_FALSE(focus->IsInvoking("FinishFocus"));
    EXPECT_EQ(rig->Target.Get(), player->transform());
    EXPECT_TRUE(player->CanMove);
    EXPECT_EQ(input->Drag.Count(), 1u);
}

}  // namespace
