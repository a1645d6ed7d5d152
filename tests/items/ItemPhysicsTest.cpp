// Items with real bodies: knocked off a tree, offered to a carrier after a delay, turning
// into a hover pick-up on the ground (and not on a shelf), and picked by a carrier's
// trigger volume.
#include <cmath>
#include <memory>

#include "ItemFixtures.h"
#include "platform/anim/AnimationClip.h"
#include "platform/anim/ClipPlayer.h"
#include "platform/physics/BoxCollider.h"

namespace {

// Runs items with a collider and a rigidbody through frames of physics and checks what they
// become. Loose makes a kinematic item that hangs where it is put until DropFromTree frees it.
// From there an item can be offered to a carrier through AutoCollect, or, once ReadyForHover is
// set, turn into a hover pick-up when it touches the ground. PickItem ends either state. Box
// supplies the floors and shelves, and the carriers have no collider unless a test adds one.
class ItemPhysicsTest : public ItemsTest {
protected:
    GameObject* world = nullptr;
    // Owned through pointers, so the clips keep their addresses while the vector grows.
    std::vector<std::unique_ptr<AnimationClip>> clips;
    void SetUp() override {
        ItemsTest::SetUp();
        world = GameObject::Create("World");
    }
    // Uses the template's default carry type, so carriers put these items in their Back layout.
    Item* Loose(Vec3 at, float mass = 1.0f, const std::string& name = "Bean_red") {
        TemplateSpec spec;
        spec.physics = true;
        spec.mass = mass;
        spec.name = name;
        Item* item = MakeTemplate(spec)->Create(world->transform(), at);
        return item;
    }
    // The position is the middle of the box: a floor at y = -0.5 with height 1 has its top at 0.
    GameObject* Box(const std::string& name, Vec3 centre, Vec3 size) {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetPosition(centre);
        go->AddComponent<BoxCollider>()->size = size;
        return go;
    }
    static float Length(Vec3 v) { return std::sqrt(Vec3::Dot(v, v)); }
};

// The push is a change of velocity and not an impulse. Divided by mass, the same push would throw
// the 0.2 bean five times faster and leave the 25 bean almost still.
TEST_F(ItemPhysicsTest, DropFromTreeChangesVelocityRegardlessOfMass) {
    Item* light = Loose({0, 5, 0}, 0.2f, "Light");
    Item* heavy = Loose({3, 5, 0}, 25.0f, "Heavy");
    Frames(1);
    EXPECT_TRUE(light->rb->isKinematic);  // as the template made it
    const Vec3 push{1, 6, -2};
    for (Item* item : {light, heavy}) {
        item->ActivateCol(false);  // hanging on a tree
        // Gravity and angular drag are taken out so that the velocities can be compared with the
        // push exactly.
        item->rb->useGravity = false;
        item->rb->angularDrag = 0;
        item->DropFromTree(push, false);
        EXPECT_TRUE(item->Col->Enabled());
        EXPECT_FALSE(item->rb->isKinematic);
        EXPECT_VEC_NEAR(item->rb->velocity(), push);
        EXPECT_VEC_NEAR(item->rb->angularVelocity(), Vec3::Zero());
    }
    Frames(1);
    EXPECT_VEC_NEAR(light->rb->velocity(), heavy->rb->velocity());
}

// The spin is set by speed, so masses 1 and 3 both reach 10. The length is compared because the
// axis is random; the last check makes sure that the two beans do not share one.
TEST_F(ItemPhysicsTest, DropFromTreeWithTorqueSpinsAtTenRadiansASecond) {
    Item* a = Loose({0, 5, 0}, 1, "A");
    Item* b = Loose({3, 5, 0}, 3, "B");
    Frames(1);
    for (Item* item : {a, b}) {
        item->rb->angularDrag = 0;
        item->DropFromTree({0, 6, 0}, true);
        EXPECT_NEAR(Length(item->rb->angularVelocity()), 10.0f, 1e-3f);
    }
    // Each bean gets its own random axis.
    EXPECT_GT(Length(a->rb->angularVelocity() - b->rb->angularVelocity()), 0.1f);
}

TEST_F(ItemPhysicsTest, CreatePlaysTheDefaultClipAndDropFromTreePlaysBeanPop) {
    // Members, so the clips outlive the players that point at them.
    clips.push_back(std::make_unique<AnimationClip>());
    clips.push_back(std::make_unique<AnimationClip>());
    AnimationClip& popIn = *clips[0];
    AnimationClip& beanPop = *clips[1];
    popIn.SetName("Item_PopIn");
    beanPop.SetName("Bean_pop");
    for (AnimationClip* clip : {&popIn, &beanPop}) {
        clip->length = 0.3f;
        clip->Prepare();
    }
    TemplateSpec spec;
    spec.physics = true;
    Item* tmpl = MakeTemplate(spec);
    auto* player = tmpl->gameObject()->AddComponent<ClipPlayer>();
    // The player does not start by itself, so a playing clip must have been started by the item.
    player->playAutomatically = false;
    player->defaultClip = &popIn;
    // The pop-in clip is reachable through defaultClip alone, and Bean_pop is found in this list
    // by its name.
    player->clips = {&beanPop};

    Item* bean = tmpl->Create(world->transform(), {0, 3, 0});
    ASSERT_TRUE(bean->Anim);
    EXPECT_TRUE(bean->Anim->IsPlaying("Item_PopIn"));
    // No frame has passed since Create, so the drop has to take over from a pop-in clip that has
    // just begun.
    bean->DropFromTree({0, 1, 0}, false);
    EXPECT_TRUE(bean->Anim->IsPlaying("Bean_pop"));
}

// Both outcomes of Collect side by side. 0.4 s are 24 frames: nothing happens after 23, and on the
// next one the roomy carrier takes its item while the one with capacity 0 refuses. Refusal sets
// ReadyForHover and leaves the collider on, so that the ground can still start the hover. Neither
// item was dropped, so both stay in place meanwhile.
TEST_F(ItemPhysicsTest, CollectOffersTheItemAfterTheDelayAndAFullCarrierLeavesItToHover) {
    TestCarrier* roomy = MakeCarrier({5});
    TestCarrier* full = MakeCarrier({0});
    Item* taken = Loose({0, 2, 0}, 1, "Taken");
    Item* refused = Loose({2, 2, 0}, 1, "Refused");
    taken->AutoCollect(roomy, 0.4f);
    refused->AutoCollect(full, 0.4f);
    EXPECT_EQ(taken->AutoCollectTarget.Get(), roomy);
    EXPECT_TRUE(taken->IsInvoking("Collect"));
    Frames(23);
    EXPECT_FALSE(roomy->HasCarryType(ItemCarryType::Back));
    Frames(1);  // 0.4 s
    EXPECT_TRUE(roomy->HasCarryType(ItemCarryType::Back));
    EXPECT_FALSE(taken->Col->Enabled());
    EXPECT_FALSE(taken->ReadyForHover);
    EXPECT_TRUE(refused->ReadyForHover);
    EXPECT_TRUE(refused->Col->Enabled());
    EXPECT_FALSE(full->HasCarryType(ItemCarryType::Back));
}

// Two separate guards are tested. Being picked cancels the pending Collect, and Collect itself
// does nothing for an item whose collider is off. Without them, an item already on one carrier's
// back could be given to another as well.
TEST_F(ItemPhysicsTest, AnItemPickedBeforeItsCollectIsNotOfferedAgain) {
    TestCarrier* hitter = MakeCarrier({5});
    TestCarrier* passerBy = MakeCarrier({5});
    Item* bean = Loose({0, 2, 0});
    bean->AutoCollect(hitter, 0.4f);
    ASSERT_TRUE(passerBy->PickItem(bean));
    EXPECT_FALSE(bean->IsInvoking("Collect"));
    // Well past the 24 frames after which the offer was due.
    Frames(40);
    EXPECT_FALSE(hitter->HasCarryType(ItemCarryType::Back));
    EXPECT_EQ(passerBy->ItemCount(ItemType::Bean_red), 1);

    // Without the cancel, the switched-off volume alone keeps Collect away.
    Item* hanging = Loose({1, 2, 0}, 1, "Hanging");
    // Due after 6 frames; the 10 below let the call run and find the collider off.
    hanging->AutoCollect(hitter, 0.1f);
    hanging->ActivateCol(false);
    Frames(10);
    EXPECT_FALSE(hitter->HasCarryType(ItemCarryType::Back));
    // The item was skipped, not offered and refused, so it must not be marked for hovering either.
    EXPECT_FALSE(hanging->ReadyForHover);
}

// Hovering swaps the looks, stops the body and sets the item upright, whatever spin it landed
// with. The handler it adds to OnPick goes with the pick, so it cannot pile up if the item is used
// again.
TEST_F(ItemPhysicsTest, GroundContactStartsHoverAndAPickEndsIt) {
    Box("Floor", {0, -0.5f, 0}, {20, 1, 20});
    Item* bean = Loose({0, 2, 0});
    bean->DropFromTree({0, 1, 0}, true);
    // Set by hand, in place of a Collect that a full carrier refused.
    bean->ReadyForHover = true;
    Frames(120);
    EXPECT_FALSE(bean->ReadyForHover);
    EXPECT_TRUE(bean->rb->isKinematic);
    EXPECT_VEC_NEAR(bean->rb->velocity(), Vec3::Zero());
    EXPECT_TRUE(bean->HoverObject->ActiveSelf());
    EXPECT_FALSE(bean->Graphics->ActiveSelf());
    EXPECT_LT(Quat::Angle(bean->transform()->Rotation(), Quat::Identity()), 0.01f);
    EXPECT_EQ(bean->OnPick.Count(), 1u);

    TestCarrier* c = MakeCarrier({5});
    ASSERT_TRUE(c->PickItem(bean));
    EXPECT_FALSE(bean->HoverObject->ActiveSelf());
    EXPECT_TRUE(bean->Graphics->ActiveSelf());
    EXPECT_EQ(bean->OnPick.Count(), 0u);
}

// ReadyForHover has to survive the contact with the shelf, or the bean would have no second chance
// on the floor.
TEST_F(ItemPhysicsTest, AShelfAtOneMetreOrMoreDoesNotStartHoverButTheGroundLaterDoes) {
    Box("Floor", {0, -0.5f, 0}, {40, 1, 40});
    Box("Shelf", {0, 0.7f, 0}, {2, 1, 2});  // top at 1.2
    Item* bean = Loose({0, 2.5f, 0});
    bean->DropFromTree({0, 0, 0}, false);
    bean->ReadyForHover = true;
    Frames(90);
    // The shelf top at 1.2 plus the collider radius of 0.15.
    EXPECT_NEAR(bean->transform()->Position().y, 1.35f, 0.05f);  // resting on the shelf
    EXPECT_TRUE(bean->ReadyForHover);
    EXPECT_FALSE(bean->rb->isKinematic);
    EXPECT_TRUE(bean->Graphics->ActiveSelf());

    // The shelf spans x from -1 to 1, so at 6 there is just the floor below.
    bean->transform()->SetPosition({6, 1, 0});  // rolled off
    Frames(90);
    EXPECT_FALSE(bean->ReadyForHover);
    EXPECT_TRUE(bean->rb->isKinematic);
    EXPECT_TRUE(bean->HoverObject->ActiveSelf());
}

// The same fall with ReadyForHover left at false: the bean comes to rest as an ordinary moving
// body.
TEST_F(ItemPhysicsTest, WithoutAFailedCollectTheGroundIsJustTheGround) {
    Box("Floor", {0, -0.5f, 0}, {20, 1, 20});
    Item* bean = Loose({0, 2, 0});
    bean->DropFromTree({0, 0, 0}, false);
    Frames(90);
    EXPECT_FALSE(bean->rb->isKinematic);
    EXPECT_TRUE(bean->Graphics->ActiveSelf());
    EXPECT_FALSE(bean->HoverObject->ActiveSelf());
}

// The carrier's trigger reaches 1 unit. Both items start 5 away and are then moved to 0.5, so both
// enter the volume and the tag alone decides which is picked.
TEST_F(ItemPhysicsTest, TheCarriersTriggerPicksObjectsTaggedItem) {
    TestCarrier* c = MakeCarrier({5});
    auto* body = c->gameObject()->AddComponent<Rigidbody>();
    body->isKinematic = true;
    auto* reach = c->gameObject()->AddComponent<SphereCollider>();
    reach->isTrigger = true;
    reach->radius = 1.0f;

    Item* tagged = Loose({5, 0, 0}, 1, "Tagged");
    tagged->ActivateCol(true);
    Item* untagged = Loose({-5, 0, 0}, 1, "Untagged");
    untagged->gameObject()->SetTag("Untagged");
    // Lets physics run with both items outside, so that the move below counts as entering.
    Frames(2);
    tagged->transform()->SetPosition({0.5f, 0, 0});
    untagged->transform()->SetPosition({-0.5f, 0, 0});
    Frames(2);
    ASSERT_EQ(c->CarriedItems[ItemCarryType::Back].size(), 1u);
    EXPECT_EQ(c->CarriedItems[ItemCarryType::Back][0].Get(), tagged);
    EXPECT_FALSE(tagged->Col->Enabled());
    EXPECT_TRUE(untagged->Col->Enabled());
}

}  // namespace
