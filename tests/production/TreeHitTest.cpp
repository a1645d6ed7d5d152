// The stick's hit volume: opened and closed by the swing clip's events through the model's
// AnimEventManager, striking only trees, buzzing only for the player; real physics.
#include "TreeFixtures.h"
#include "platform/render/TrailEffect.h"
#include "player/AnimEventManager.h"
#include "production/TreeHit.h"

namespace {

class TreeHitTest : public TreeTest {
protected:
    struct Swinger {
        TreeCarrier* host;
        ClipPlayer* swing;
        TreeHit* hit;
        Collider* blade;
        TrailEffect* trail;
    };

    // A carrier whose model swings a stick: the swing clip opens the volume at 0.1 s and
    // closes it at 0.3 s, and loops every second.
    Swinger MakeSwinger(Vec3 at, bool player) {
        AnimationClip* clip = Own(std::make_unique<AnimationClip>(), "Swing");
        clip->length = 1.0f;
        clip->loop = true;
        clip->events.push_back(ClipEvent{0.1f, "ActivateCol", Value(1), {}});
        clip->events.push_back(ClipEvent{0.3f, "ActivateCol", Value(0), {}});
        clip->Prepare();

        TreeCarrier* host = MakeCarrier(at, 10, player);
        GameObject* model = GameObject::Create("Model", host->transform());
        model->SetActive(false);
        GameObject* stick = GameObject::Create("Stick", model->transform());
        stick->transform()->SetLocalPosition({0, 1, 0.8f});
        auto* blade = stick->AddComponent<BoxCollider>();
        blade->isTrigger = true;
        blade->size = {0.3f, 0.3f, 1.2f};
        auto* trail = stick->AddComponent<TrailEffect>();
        auto* hit = stick->AddComponent<TreeHit>();
        hit->DropCount = 2;
        hit->Host = host;
        hit->StickTrail = trail;
        model->AddComponent<AnimEventManager>()->Stick = hit;
        auto* swing = model->AddComponent<ClipPlayer>();
        swing->playAutomatically = false;
        swing->defaultClip = clip;
        model->SetActive(true);
        return {host, swing, hit, blade, trail};
    }
};

TEST_F(TreeHitTest, TheSwingOpensTheVolumeAndATreeInItDropsForTheHostWithABuzzForThePlayer) {
    struct Case {
        const char* who;
        bool player;
        int buzzes;
    } cases[] = {{"the player", true, 2}, {"a worker", false, 0}};
    float x = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        const Vec3 at{x += 20, 0, 0};
        Swinger s = MakeSwinger(at, c.player);
        TreeShape shape;
        shape.name = std::string("Tree by ") + c.who;
        shape.position = at + Vec3{0, 0, 1.5f};  // its volume covers the stick's reach
        shape.points = 4;
        Tree* tree = MakeTree(shape);
        // A tree's component on a volume that is not tagged "Tree" is not struck.
        shape.name += " (untagged)";
        shape.tag = "Untagged";
        Tree* untagged = MakeTree(shape);
        Frames(1);
        tree->Activate(false);
        untagged->Activate(false);
        const int pulsesBefore = Pulses(20);

        // Overlapping from the start, but closed until the swing opens it.
        Frames(5);
        EXPECT_FALSE(s.blade->Enabled());
        EXPECT_FALSE(tree->IsShaking());

        s.swing->Play();
        int struck = -1;
        for (int f = 1; f <= 12 && struck < 0; ++f) {
            Frames(1);
            if (tree->IsShaking()) struck = f;
        }
        // The event at 0.1 s (frame 6) opens it; the next physics step reports the overlap.
        EXPECT_NEAR(struck, 7, 1);
        EXPECT_TRUE(s.blade->Enabled());
        EXPECT_TRUE(s.trail->emitting);
        EXPECT_EQ(tree->CurrentCarrier.Get(), s.host);
        Frames(14);  // past 0.3 s: closed again, the swoosh fading
        EXPECT_FALSE(s.blade->Enabled());
        EXPECT_FALSE(s.trail->emitting);

        // The loop's next opening at 1.1 s strikes again, the first shake being over.
        Frames(80);
        EXPECT_EQ(Hanging(tree), 0);
        EXPECT_EQ(Hanging(untagged), 4);
        EXPECT_FALSE(untagged->IsShaking());
        s.swing->Stop();
        Frames(40);
        EXPECT_EQ(s.host->ItemCount(ItemType::Bean_red), 4);
        EXPECT_EQ(Pulses(20) - pulsesBefore, c.buzzes);
    }
}

TEST_F(TreeHitTest, AStickPutAwayMidSwingIsClosedWhenItComesBack) {
    Swinger s = MakeSwinger({0, 0, 0}, true);
    Frames(1);
    s.hit->ActivateCol();
    ASSERT_TRUE(s.blade->Enabled());
    s.hit->gameObject()->SetActive(false);  // axe mode ends before the swing's closing event
    s.hit->gameObject()->SetActive(true);
    EXPECT_FALSE(s.blade->Enabled());
    EXPECT_FALSE(s.trail->emitting);
}

}  // namespace
