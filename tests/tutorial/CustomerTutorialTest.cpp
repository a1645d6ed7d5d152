// The scripted first customer as a tutorial step, on a small baked floor: targeted before it
// is sent, while it walks or once it sits, the step begins at the moment it sits; serving
// its order finishes it, and a customer served before its turn is done at once. Then the
// sequence on: the customer pays its 20 onto the tutorial's pile, whose step begins with the
// last of those notes, and collecting the pile ends the tutorial.
#include "customers/ShopFixture.h"
#include "platform/data/Levels.h"
#include "tutorial/CashStack_Tutorial.h"
#include "tutorial/Customer_Person_Tutorial.h"
#include "tutorial/TutorialFixtures.h"

REGISTER_COMPONENT(Server)
void Server::Reflect(TypeBuilder<Server>&) {}

namespace {

class CustomerTutorialTest : public ShopTest {
protected:
    Customer_Person_Tutorial* scripted = nullptr;
    TableSet table;

    void TearDown() override {
        ShopTest::TearDown();
        ForgetTutorial();
    }
    // The floor, a one-seat table, the flow and the scripted customer placed at the door,
    // switched off until the flow starts; it pays 20 in notes of 5.
    void MakeShop() {
        Floor({0, 0, 0}, 24, 24);
        table = MakeTable({{0, 0, 4}, 1, false});
        MakeFlow({0, 0, -6}, {-6, 0, -8});
        spawner->CustomerPrefab = MakeCustomerTemplate();
        CustomerPlan plan;
        plan.name = "FirstCustomer";
        plan.money = 20;
        auto* tmpl = MakeCustomerTemplate<Customer_Person_Tutorial>(plan);
        GameObject* stand = GameObject::CreateDetached("Stand");
        stand->transform()->SetParent(tmpl->transform(), false);
        stand->transform()->SetLocalPosition({0.8f, 0, 0});
        tmpl->StandPoint = stand->transform();
        tmpl->Size = {2, 2};
        GameObject* placed = Instantiate(tmpl->gameObject(), spawnPoint);
        placed->SetActive(false);
        scripted = placed->GetComponent<Customer_Person_Tutorial>();
        spawner->TutorialCustomer = scripted;
        Bake();
    }
    // Hands the seated customer its two cups.
    void Serve() {
        Server* server = MakeServer(scripted->transform()->Position() + Vec3{0.8f, 0, 0});
        GiveCups(server, 2);
        server->CallDepleteCallBack(true);
    }
};

TEST_F(CustomerTutorialTest, TheStepBeginsAtTheMomentTheCustomerSitsAndEndsWithItsOrder) {
    struct Case {
        const char* when;
        int framesWalked;  // -1: targeted before it is sent; -2: once seated
    } cases[] = {{"before it is sent", -1}, {"while it walks to its seat", 20}, {"once it sits", -2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        ResetEngine();
        Pool::InitPool();
        ForgetSingletons();
        surface = nullptr;
        MakeShop();
        Frames(1);
        TutorialManager::IsInTutorial = true;
        StepRecorder* steps = StepRecorder::On(*scripted);
        if (c.framesWalked == -1) scripted->OnTutorialTargeted();
        spawner->StartSpawn();
        ASSERT_TRUE(scripted->GoingToSeat);
        if (c.framesWalked > 0) {
            Frames(c.framesWalked);
            ASSERT_TRUE(scripted->Walking());
            scripted->OnTutorialTargeted();
        }
        if (c.framesWalked == -2) {
            FramesUntil([&] { return Seated(scripted); });
            ASSERT_TRUE(Seated(scripted));
            EXPECT_TRUE(steps->lines.empty());
            scripted->OnTutorialTargeted();
        } else {
            // Nothing begins on the way; it begins on the frame the customer sits.
            int frame = 0, begun = -1, sat = -1;
            for (; frame < 600 && sat < 0; ++frame) {
                Frames(1);
                if (begun < 0 && !steps->lines.empty()) begun = frame;
                if (Seated(scripted)) sat = frame;
            }
            ASSERT_GE(sat, 0);
            EXPECT_EQ(begun, sat);
        }
        EXPECT_EQ(steps->lines, (std::vector<std::string>{"start"}));
        EXPECT_FALSE(scripted->CheckTutorialStart);
        EXPECT_VEC_NEAR(scripted->BasePoint(), scripted->transform()->Position() + scripted->transform()->Right() * 0.8f);

        Serve();
        FramesUntil([&] { return steps->lines.size() > 1; }, 120);
        EXPECT_EQ(steps->lines, (std::vector<std::string>{"start", "complete"}));
        EXPECT_FALSE(scripted->BuyArea->gameObject()->ActiveSelf());
    }
}

TEST_F(CustomerTutorialTest, ServedBeforeItsTurnTheStepIsDoneAtOnce) {
    MakeShop();
    Frames(1);
    TutorialManager::IsInTutorial = true;
    spawner->StartSpawn();
    FramesUntil([&] { return Seated(scripted); });
    Serve();
    FramesUntil([&] { return !scripted->BuyArea->gameObject()->ActiveSelf(); }, 120);
    StepRecorder* steps = StepRecorder::On(*scripted);
    scripted->OnTutorialTargeted();
    EXPECT_EQ(steps->lines, (std::vector<std::string>{"start", "complete"}));
}

TEST_F(CustomerTutorialTest, TheFirstCustomersTwentyOpensThePileStepWhichCollectingEnds) {
    MakeHud();
    MakeShop();
    PileShape shape;
    shape.name = "FirstPile";
    shape.position = {2, 0, 1};
    auto* pile = MakePile<CashStack_Tutorial>(shape);
    pile->CollectCol = pile->GetComponent<Collider>();
    table.seats[0]->cashStack = pile;
    MakeTutorialPlayer({8, 0, -8});
    Tutorial t = MakeTutorial({scripted, pile});
    EXPECT_FALSE(pile->CollectCol->Enabled());
    Log::Capture quiet;  // the player's word that no stick steers it
    Frames(1);
    EXPECT_TRUE(t.Hidden()) << "the customer is not here yet";
    spawner->StartSpawn();
    ASSERT_TRUE(scripted->gameObject()->ActiveSelf()) << "the tutorial's customer comes first";
    FramesUntil([&] { return Seated(scripted); });
    ASSERT_TRUE(t.Shown());
    EXPECT_VEC_NEAR(t.marker->transform()->Position(), scripted->BasePoint());

    Serve();
    FramesUntil([&] { return t.manager->CurrentStepIndex == 1; }, 120);
    EXPECT_EQ(Prefs::GetInt("StepKey"), 1);
    EXPECT_TRUE(t.Hidden()) << "nothing on the pile yet";
    // The customer drinks and pays; the fourth note of 5 brings the pile to 20.
    FramesUntil([&] { return t.Shown(); }, 600);
    ASSERT_TRUE(t.Shown());
    EXPECT_EQ(pile->Amount(), 20);
    EXPECT_EQ(pile->NoteCount(), 4);
    EXPECT_TRUE(pile->CollectCol->Enabled());
    EXPECT_VEC_NEAR(t.marker->transform()->Position(), Vec3(2.5f, 0, 0.7f));

    // Whoever stands there as the player collects it, and the tutorial is over.
    Server* collector = MakeServer(pile->transform()->Position() + Vec3{0.5f, 0.5f, -0.3f});
    FramesUntil([&] { return !TutorialManager::IsInTutorial; }, 120);
    EXPECT_EQ(Prefs::GetInt("StepKey"), 2);
    EXPECT_EQ(Prefs::GetInt("TutorialKey"), 1);
    EXPECT_EQ(pile->NoteCount(), 0);
    EXPECT_TRUE(t.Hidden());
    GameObject::DestroyImmediate(collector->gameObject());
}

}  // namespace
