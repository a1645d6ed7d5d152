// Tips: thrown up from two metres over the thrower, falling under physics, worth their
// value exactly once to the player who touches them.
#include "customers/CashStackFixture.h"
#include "customers/Tip.h"
#include "platform/physics/SphereCollider.h"

namespace {

class TipTest : public PileTest {
protected:
    Tip* tipTemplate = nullptr;

    void SetUp() override {
        PileTest::SetUp();
        GameObject* go = GameObject::CreateDetached("Tip");
        templates.push_back(go);
        go->AddComponent<SphereCollider>()->radius = 0.15f;
        auto* reach = go->AddComponent<SphereCollider>();
        reach->isTrigger = true;
        reach->radius = 0.4f;
        go->AddComponent<Rigidbody>();
        tipTemplate = go->AddComponent<Tip>();
        tipTemplate->Popup_pref = popupTemplate;
        tipTemplate->ThrowPower = 5;
        // The floor, its top at y = 0.
        GameObject* floor = GameObject::Create("Floor");
        floor->transform()->SetPosition({0, -0.5f, 0});
        floor->AddComponent<BoxCollider>()->size = {40, 1, 40};
    }
};

TEST_F(TipTest, ThrownStraightUpFromTwoMetresOverTheThrowerItFallsAndLies) {
    tipTemplate->transform()->SetEulerAngles({0, 45, 0});
    Tip* tip = tipTemplate->Create({3, 0, 2}, 50);
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->transform()->Parent(), nullptr);
    EXPECT_VEC_NEAR(tip->transform()->Position(), Vec3(3, 2, 2));
    EXPECT_EQ(tip->transform()->Rotation(), Quat::Identity());
    EXPECT_EQ(tip->Value, 50);
    EXPECT_VEC_NEAR(tip->rb->velocity(), Vec3(0, 5, 0));
    float highest = 0;
    for (int f = 0; f < 180; ++f) {
        Frames(1);
        highest = std::max(highest, tip->transform()->Position().y);
    }
    EXPECT_NEAR(highest, 2 + 25 / (2 * 9.81f), 0.05f);
    EXPECT_NEAR(tip->transform()->Position().y, 0.15f, 0.05f);  // lying on the floor
    EXPECT_NEAR(tip->transform()->Position().x, 3, 1e-3f);

    // Put away while it falls and drawn again, it rises as fast as a new one.
    tip = tipTemplate->Create({0, 0, 0}, 10);
    Frames(50);
    ASSERT_LT(tip->rb->velocity().y, -1);
    tip->gameObject()->SetActive(false);
    Tip* again = tipTemplate->Create({-3, 0, 0}, 20);
    EXPECT_EQ(again, tip);
    EXPECT_VEC_NEAR(again->rb->velocity(), Vec3(0, 5, 0));
}

// Thrown past the edge of the floor it falls out of the world: 20 m down it is thrown again
// from where it began, so the money is never lost for good.
TEST_F(TipTest, OneThatFallsOffTheFloorComesBackToWhereItWasThrown) {
    Tip* tip = tipTemplate->Create({30, 0, 0}, 50);  // the floor ends at x = 20
    ASSERT_NE(tip, nullptr);
    float lowest = 10;
    for (int f = 0; f < 300; ++f) {
        Frames(1);
        lowest = std::min(lowest, tip->transform()->Position().y);
        EXPECT_GE(tip->transform()->Position().y, 2 - 20.5f) << "frame " << f;
    }
    EXPECT_LT(lowest, -15) << "it never fell";
    EXPECT_TRUE(tip->gameObject()->ActiveSelf());
    EXPECT_NEAR(tip->transform()->Position().x, 30, 1e-3f);
}

TEST_F(TipTest, ThePlayerTouchingItGetsItsValueOnceAndNobodyElseDoes) {
    MakeHud();
    Tip* tip = tipTemplate->Create({5, 0, 5}, 50);
    GameObject* worker = Walker({0, 0.9f, -8}, "Worker");
    // The player's body and its pick-up reach, both tagged "Player": two volumes at once.
    GameObject* player = Walker({0, 0.9f, 8});
    GameObject* reach = GameObject::Create("Reach", player->transform());
    reach->SetTag("Player");
    auto* sphere = reach->AddComponent<SphereCollider>();
    sphere->isTrigger = true;
    sphere->radius = 1.0f;
    Frames(150);  // it has landed

    worker->transform()->SetPosition(tip->transform()->Position() + Vec3{0.3f, 0.9f, 0});
    Frames(5);
    EXPECT_TRUE(tip->gameObject()->ActiveSelf());
    worker->transform()->SetPosition({0, 0.9f, -8});
    Frames(5);
    ASSERT_TRUE(ActiveLabels().empty());

    const int pulses = PulsesOf(7);
    player->transform()->SetPosition(tip->transform()->Position() + Vec3{0.3f, 0.9f, 0});
    Frames(1);
    EXPECT_FALSE(tip->gameObject()->ActiveSelf());  // back in its pool
    auto labels = ActiveLabels();
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0]->Amount_txt->text, "$50");
    EXPECT_VEC_NEAR(labels[0]->transform()->Position(), tip->transform()->Position() + Vec3(0, 1.5f, 0));
    EXPECT_EQ(World::FindObjectsOfType<Collectible_UI>().size(), 1u);
    Frames(60);
    EXPECT_EQ(hud->CoinAmount, 50);
    EXPECT_EQ(PulsesOf(7) - pulses, 1);
}

}  // namespace
