// Trigger and collision messages to behaviours: both sides, every step, and the ways an
// overlap ends.
#include <algorithm>
#include <string>
#include <vector>

#include "PhysicsScene.h"

namespace {

using Lines = std::vector<std::string>;

// Takes the list by value, so the caller's log keeps its order. Used where a test does not fix
// which side is told first; lists compared with the result must be written in sorted order too.
Lines Sorted(Lines l) {
    std::sort(l.begin(), l.end());
    return l;
}

class TriggerEventsTest : public PhysicsSceneTest {
protected:
    // Moves an object by code, a few centimetres a frame.
    static void Walk(GameObject* go, Vec3 step, int frames) {
        // One frame per step, so physics sees each intermediate position. A single jump over the
        // whole distance could pass an area without an overlap.
        for (int i = 0; i < frames; ++i) {
            go->transform()->Translate(step);
            Frames(1);
        }
    }
};

TEST_F(TriggerEventsTest, EnterStayEveryStepAndExitReachEveryComponentOnBothObjects) {
    Area("Area", {0, 0, 0}, {2, 2, 2});
    // Starts at x = -2 and, after 40 steps of 0.1, ends near x = 2, so the walk begins and
    // finishes clear of the area, whose box reaches from -1 to 1.
    GameObject* item = Item("Item", {-2, 0, 0});
    Record(item);  // a second listener on the same object
    Walk(item, {0.1f, 0, 0}, 40);

    // Overlapping while its centre is within about 1.15 m of the area's: some 23 steps.
    Lines log = TakeLog();
    Lines heardByArea = Heard(log, "Area");
    // Must stay an ASSERT and come before the subtraction: the size is unsigned, so taking 2 from
    // a shorter list would wrap to a huge loop count.
    ASSERT_GE(heardByArea.size(), 20u);
    const size_t stays = heardByArea.size() - 2;
    // A span of 2.3 m at 0.1 m a step gives about 23 lines before the exit: one enter and 22
    // stays. The tolerance admits 21 to 23, since rounding decides whether the steps at the edges
    // count.
    EXPECT_NEAR(double(stays), 22.0, 1.5);
    // Only the number of stays is taken from the log; the order is spelled out in full. Item has
    // two recorders, so each of its lines is expected twice, with both told before the next step's
    // message.
    Lines area{"Area: enter Item"}, items{"Item: enter Area", "Item: enter Area"};
    for (size_t i = 0; i < stays; ++i) {
        area.push_back("Area: stay Item");
        items.push_back("Item: stay Area");
        items.push_back("Item: stay Area");
    }
    area.push_back("Area: exit Item");
    items.push_back("Item: exit Area");
    items.push_back("Item: exit Area");
    EXPECT_EQ(heardByArea, area);
    EXPECT_EQ(Heard(log, "Item"), items);
    // Catches lines that belong to neither object, which the two filtered comparisons would miss.
    EXPECT_EQ(log.size(), area.size() + items.size());
}

// A component's own switch does not silence it; an inactive object hears nothing.
TEST_F(TriggerEventsTest, DisabledBehavioursStillHearButInactiveObjectsDoNot) {
    GameObject* area = Area("Area", {0, 0, 0}, {2, 2, 2});
    area->GetComponent<EventRecorder>()->SetEnabled(false);
    GameObject* item = Item("Item", {0, 0, 0});
    item->GetComponent<EventRecorder>()->logStays = false;
    Frames(1);
    Lines log = TakeLog();
    EXPECT_EQ(Heard(log, "Area"), Lines{"Area: enter Item"});
    EXPECT_EQ(Heard(log, "Item"), Lines{"Item: enter Area"});
    // The area must still get its exit, although its recorder is disabled. Item is already
    // inactive when the step runs, so its own exit line is missing from the expected log.
    item->SetActive(false);
    Frames(1);
    EXPECT_EQ(TakeLog(), Lines{"Area: exit Item"});
}

// Each case starts from the same overlap, removes one side in one way, and checks who is told,
// that it happens once and, where the removal can be undone, that the overlap begins anew.
TEST_F(TriggerEventsTest, OverlapsEndOnTheNextStepHoweverASideGoesAway) {
    enum class Way { DisableCollider, Deactivate, DeactivateParent, Destroy, DestroyCollider };
    struct Case {
        const char* name;
        Way way;
        bool areaGoes;  // else the item goes
        // In sorted order, as it is compared with a sorted log. A side that is inactive or
        // destroyed has no line of its own; a side that only lost its collider still hears the
        // exit. "<gone>" appears where the other collider was destroyed rather than switched off.
        Lines expected;
    };
    const std::vector<Case> cases = {
        {"item collider disabled", Way::DisableCollider, false, {"Area: exit Item", "Item: exit Area"}},
        {"item deactivated", Way::Deactivate, false, {"Area: exit Item"}},
        {"item's carrier deactivated", Way::DeactivateParent, false, {"Area: exit Item"}},
        {"item destroyed", Way::Destroy, false, {"Area: exit <gone>"}},
        {"item collider destroyed", Way::DestroyCollider, false, {"Area: exit <gone>", "Item: exit Area"}},
        {"area collider disabled", Way::DisableCollider, true, {"Area: exit Item", "Item: exit Area"}},
        {"area deactivated", Way::Deactivate, true, {"Item: exit Area"}},
        {"area destroyed", Way::Destroy, true, {"Item: exit <gone>"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases run inside one test, so the world, the fixed step and the log have to be set
        // up afresh for each; otherwise objects or lines of the previous case would leak into the
        // next.
        ResetEngine();
        Time::SetFixedDeltaTime(kDt);
        EventLog().clear();
        GameObject* area = Area("Area", {0, 0, 0}, {2, 2, 2});
        GameObject* carrier = Object("Carrier", {0, 0, 0});
        // Parented to the carrier so that DeactivateParent can switch the item off without
        // touching the item itself.
        GameObject* item = Item("Item", {0, 0, 0}, carrier->transform());
        for (GameObject* go : {area, item}) go->GetComponent<EventRecorder>()->logStays = false;
        Frames(1);
        // The overlap must have begun, and its enter lines must be out of the log, before a side
        // is taken away; what follows is then only the exit.
        ASSERT_EQ(Sorted(TakeLog()), (Lines{"Area: enter Item", "Item: enter Area"}));

        // DeactivateParent does not use this pointer: it acts on the carrier, whichever side the
        // case names.
        GameObject* goes = c.areaGoes ? area : item;
        switch (c.way) {
            case Way::DisableCollider: goes->GetComponent<BoxCollider>()->SetEnabled(false); break;
            case Way::Deactivate: goes->SetActive(false); break;
            case Way::DeactivateParent: carrier->SetActive(false); break;
            case Way::Destroy: GameObject::Destroy(goes); break;
            case Way::DestroyCollider: GameObject::Destroy(goes->GetComponent<BoxCollider>()); break;
        }
        Frames(1);  // destruction happens at the end of this frame; the step that notices is the next one
        if (c.way == Way::Destroy || c.way == Way::DestroyCollider) {
            EXPECT_TRUE(TakeLog().empty()) << "still there during the frame it was destroyed in";
            Frames(1);
        }
        EXPECT_EQ(Sorted(TakeLog()), c.expected);
        // Five more steps without a line show that the ended pair was forgotten, not reported
        // again.
        Frames(5);
        EXPECT_TRUE(TakeLog().empty()) << "exactly once";

        // Only these three ways can be undone. The destroyed objects and colliders are gone, so
        // there is nothing to switch back on.
        if (c.way == Way::DisableCollider || c.way == Way::Deactivate || c.way == Way::DeactivateParent) {
            if (c.way == Way::DisableCollider) goes->GetComponent<BoxCollider>()->SetEnabled(true);
            else if (c.way == Way::Deactivate) goes->SetActive(true);
            else carrier->SetActive(true);
            Frames(1);
            EXPECT_EQ(Sorted(TakeLog()), (Lines{"Area: enter Item", "Item: enter Area"})) << "back in: a fresh enter";
        }
    }
}

// Handlers change the world while they are being told about it.
class Destroyer : public Behaviour {
    COFFEE_COMPONENT(Destroyer, Behaviour)
    bool immediate = false;
    // With DestroyImmediate the other object disappears inside this callback, while further
    // messages of the same step may still be due. With Destroy it lives until the end of the
    // frame, so later listeners can still name it.
    void OnTriggerEnter(Collider* other) override {
        if (immediate) GameObject::DestroyImmediate(other->gameObject());
        else GameObject::Destroy(other->gameObject());
    }
};
REGISTER_COMPONENT(Destroyer)
void Destroyer::Reflect(TypeBuilder<Destroyer>&) {}

TEST_F(TriggerEventsTest, HandlersMayDestroyTheOtherSideMidDelivery) {
    for (bool immediate : {false, true}) {
        SCOPED_TRACE(immediate ? "DestroyImmediate" : "Destroy");
        ResetEngine();
        Time::SetFixedDeltaTime(kDt);
        EventLog().clear();
        GameObject* bin = Object("Bin", {0, 0, 0});
        AddBox(bin, {2, 2, 2}, true);
        // Must be added before the recorder: the expectations for the immediate case depend on the
        // Destroyer being told first.
        bin->AddComponent<Destroyer>()->immediate = immediate;
        Record(bin)->logStays = false;
        GameObject* a = Item("A", {0, 0, 0});
        // Offset by 0.3 but still well inside the bin, so both items enter in the same step and
        // one is destroyed while the other's messages belong to the same delivery.
        GameObject* b = Item("B", {0.3f, 0, 0});
        for (GameObject* go : {a, b}) go->GetComponent<EventRecorder>()->logStays = false;
        // With Destroy, the first frame brings the enters and, at its end, the destruction; the
        // second brings the exits. The third would expose a repeated exit.
        Frames(3);
        Lines log = TakeLog();
        if (immediate) {
            // Each item is gone before the bin's recorder (after the Destroyer on the bin)
            // hears of it: nobody is told about a collider that no longer exists. An item
            // told before the bin may have heard its enter. The bin did hear (its Destroyer
            // did), so it hears the exits too.
            EXPECT_EQ(Heard(log, "Bin"), (Lines{"Bin: exit <gone>", "Bin: exit <gone>"}));
            EXPECT_LE(Heard(log, "A").size(), 1u);
            EXPECT_LE(Heard(log, "B").size(), 1u);
        } else {
            // The items live through the whole enter step here, so both are named on entering. By
            // the exit step they no longer exist, hence "<gone>" twice and no exit lines of their
            // own.
            EXPECT_EQ(Sorted(Heard(log, "Bin")),
                      (Lines{"Bin: enter A", "Bin: enter B", "Bin: exit <gone>", "Bin: exit <gone>"}));
            EXPECT_EQ(Heard(log, "A"), Lines{"A: enter Bin"});
            EXPECT_EQ(Heard(log, "B"), Lines{"B: enter Bin"});
        }
        EXPECT_EQ(World::Find("A"), nullptr);
        EXPECT_EQ(World::Find("B"), nullptr);
        // The one collider left is the bin's box, so physics has dropped both items' colliders as
        // well.
        EXPECT_EQ(PhysicsService::Get().ColliderCount(), 1);
    }
}

TEST_F(TriggerEventsTest, PairsNeedARigidbodyOnOneSide) {
    GameObject* area = Area("Area", {0, 0, 0}, {2, 2, 2});
    GameObject* prop = Object("Prop", {0, 0, 0});  // static, overlapping the area
    AddBox(prop, {0.5f, 0.5f, 0.5f});
    // Keeps logging stays, so any message at all to Prop would break the expectation below.
    Record(prop);
    GameObject* holder = Object("Holder", {0.5f, 0, 0});
    AddBody(holder, true);
    // Ends up at x = 0.5, spanning 0.4 to 0.6: inside the area but clear of Prop, which stops at
    // 0.25. The messages name Tool, which has the collider, and not Holder, which has the body.
    GameObject* tool = Object("Tool", {0, 0, 0}, holder->transform());  // a body's part, below it
    AddBox(tool, {0.2f, 0.2f, 0.2f});
    Record(tool)->logStays = false;
    area->GetComponent<EventRecorder>()->logStays = false;
    Frames(2);
    EXPECT_EQ(Sorted(TakeLog()), (Lines{"Area: enter Tool", "Tool: enter Area"}));
}

// A worker's pick-up reach changes size every frame; overlaps that still hold go on.
TEST_F(TriggerEventsTest, SphereRadiusChangedEveryFrameKeepsItsOverlaps) {
    GameObject* worker = Object("Worker", {0, 0, 0});
    AddBody(worker, true);
    SphereCollider* reach = AddSphere(worker, 0.5f, true);
    Record(worker)->logStays = false;
    Item("Cup", {2, 0, 0})->GetComponent<EventRecorder>()->logStays = false;
    Frames(2);
    // The sphere's 0.5 reach is far short of the cup at x = 2, so the enter that follows can only
    // come from the growing radius.
    ASSERT_TRUE(EventLog().empty());

    for (int i = 0; i < 20; ++i) {
        // Grows from 0.5 to about 2.5 in 20 frames, crossing the cup's near side on the way. Every
        // later change must leave the pair alone, so one enter per side is expected.
        reach->radius += 0.1f;
        Frames(1);
    }
    EXPECT_EQ(Sorted(TakeLog()), (Lines{"Cup: enter Worker", "Worker: enter Cup"}));
    for (int i = 0; i < 30; ++i) {
        // Cycles through 2.2, 2.5 and 2.8. Even the smallest reaches past the cup's centre at 2,
        // so the overlap never really ends.
        reach->radius = 2.2f + 0.3f * float(i % 3);
        Frames(1);
    }
    EXPECT_TRUE(TakeLog().empty()) << "no flapping while it stays inside";
    reach->radius = 0.5f;
    Frames(1);
    EXPECT_EQ(Sorted(TakeLog()), (Lines{"Cup: exit Worker", "Worker: exit Cup"}));
}

// A carried stack: the player moves, the items under it follow and are seen where they are.
TEST_F(TriggerEventsTest, KinematicItemUnderAMovingParentFollowsIt) {
    GameObject* area = Area("Counter", {5, 0, 0}, {1, 2, 1});
    area->GetComponent<EventRecorder>()->logStays = false;
    GameObject* player = Object("Player", {0, 0, 0});
    // Puts the cup at height 1 and z = -0.5, on the counter's upper front edge, where the two
    // boxes still overlap.
    GameObject* stack = Object("Stack", {0, 1, -0.5f}, player->transform());
    GameObject* cup = Item("Cup", {0, 0, 0}, stack->transform());
    cup->GetComponent<EventRecorder>()->logStays = false;
    // Only the player is moved. After 50 steps of 0.1 the cup is at x = 5, still inside the
    // counter, so there is an enter and no exit.
    Walk(player, {0.1f, 0, 0}, 50);
    EXPECT_EQ(Sorted(TakeLog()), (Lines{"Counter: enter Cup", "Cup: enter Counter"}));
    EXPECT_NEAR(cup->GetComponent<Rigidbody>()->velocity().x, 0.1f / kDt, 0.01f) << "moved smoothly";
    auto hit = Physics::Raycast({5, 5, -0.5f}, Vec3::Down(), 10, Physics::kAllLayers, false);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, cup->GetComponent<Collider>());
    // The cup's centre is at height 1 and its top 0.15 above that. A hit at 1.15 shows that
    // queries also use the position inherited from the parents.
    EXPECT_NEAR(hit->point.y, 1.15f, 1e-3f);
    EXPECT_EQ(hit->transform(), cup->transform());
}

TEST_F(TriggerEventsTest, LayerMatrixFromLayersFiltersPairsAndFollowsLayerChanges) {
    Layers::SetName(8, "Item");
    Layers::SetName(10, "Area");
    Layers::SetCollides(8, 10, false);
    Layers::SetCollides(8, 8, false);
    GameObject* area = Area("Area", {0, 0, 0}, {2, 2, 2});
    area->SetLayer(10);
    area->GetComponent<EventRecorder>()->logStays = false;
    GameObject* cup = Item("Cup", {0, 0, 0});
    cup->SetLayer(8);
    cup->GetComponent<EventRecorder>()->logStays = false;
    Frames(2);
    EXPECT_TRUE(TakeLog().empty()) << "Item and Area do not meet";
    // Nothing moves here. The boxes already overlap, and leaving layer 8 is enough to start the
    // pair, because the 0 and 10 combination was not switched off.
    cup->SetLayer(0);
    Frames(1);
    EXPECT_EQ(Sorted(TakeLog()), (Lines{"Area: enter Cup", "Cup: enter Area"})) << "a layer change counts from the next step";

    // Solid contacts too: items fall through each other but land on the floor.
    Floor();
    // Low rests on the floor from the start: a 0.5 box with its centre at 0.25. High starts above
    // it and, with 8 against 8 off, must sink through to the same height.
    GameObject* low = Object("Low", {3, 0.25f, 0});
    GameObject* high = Object("High", {3, 1.0f, 0});
    for (GameObject* go : {low, high}) {
        go->SetLayer(8);
        AddBody(go);
        AddBox(go, {0.5f, 0.5f, 0.5f});
    }
    Frames(90);
    EXPECT_NEAR(Pos(high).y, 0.25f, 0.02f);
    EXPECT_NEAR(Pos(low).y, 0.25f, 0.02f);

    // Changed through Physics at run time.
    Physics::IgnoreLayerCollision(8, 8, false);
    // The switch made through Physics reads back through Layers, so both work on the same matrix.
    EXPECT_TRUE(Layers::Collides(8, 8));
    // Both boxes ended up in the same place, so they are pulled apart before the next step;
    // otherwise the newly enabled contact would start from a full overlap. High should now stop at
    // 0.5 + 0.25 = 0.75.
    low->transform()->SetPosition({6, 0.25f, 0});
    high->transform()->SetPosition({6, 1.0f, 0});
    Frames(90);
    EXPECT_NEAR(Pos(high).y, 0.75f, 0.02f) << "stacked now";
}

}  // namespace
