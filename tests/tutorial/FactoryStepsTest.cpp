// A factory's intake and output as tutorial steps: the intake is done by the first item
// landing after its turn came (items landing before do not count, nor do later ones), the
// output by a product taken while its step runs; in the sequence, one after the other, with
// the pointers at each stand point.
#include "stations/StationFixtures.h"
#include "tutorial/Container_Factory.h"
#include "tutorial/ItemSpawner_Factory.h"
#include "tutorial/TutorialFixtures.h"

namespace {

class FactoryStepsTest : public StationsTest {
protected:
    Log::Capture quiet;  // the player's word that no stick steers it

    void TearDown() override {
        StationsTest::TearDown();
        ForgetTutorial();
    }
    static Transform* Stand(Transform* parent, Vec3 local) {
        GameObject* go = GameObject::CreateDetached("Stand");
        go->transform()->SetParent(parent, false);
        go->transform()->SetLocalPosition(local);
        return go->transform();
    }
    // The coffee machine's bean intake at (4, 0, 0), its stand point a metre in front of it.
    Container_Factory* Intake() {
        auto* intake = MakeStation<Container_Factory>({4, 0, 0}, ItemType::Bean_brown);
        intake->DefaultMaxAmount = 12;
        intake->CellsCount = {3, 2, 2};
        intake->Size = {0.3f, 0.3f, 0.3f};
        intake->StandPoint = Stand(intake->transform(), {0, 0, -1});
        intake->TutorialSize = {2, 2};
        return Place(intake);
    }
    // Its cup output at (6, 0, 0): a 2 x 1 x 2 grid, set up for four cups.
    ItemSpawner_Factory* Output() {
        GameObject* go = GameObject::CreateDetached("Output");
        go->transform()->SetPosition({6, 0, 0});
        go->AddComponent<PersistentId>()->guid = kSpawnerGuid;
        auto* output = go->AddComponent<ItemSpawner_Factory>();
        output->TargetItem = cupTmpl;
        output->Cells = {2, 1, 2};
        output->Size = {0.3f, 0.3f, 0.3f};
        output->StandPoint = Stand(go->transform(), {0.3f, 0, -1.2f});
        output->StandSize = {2, 1.6f};
        World::Place(go);
        output->SetMaxIndex(4);
        output->Initiate();
        return output;
    }
    void Unload(Container* intake) { intake->PutItem(brownTmpl->Create(nullptr, intake->transform()->Position() + Vec3{0, 1, -2})); }
    static void Take(Item* cup) {
        cup->Picked();
        cup->gameObject()->SetActive(false);
    }
};

TEST_F(FactoryStepsTest, TheIntakeCountsTheFirstItemToLandAfterItsTurnCameAndNoOther) {
    Container_Factory* intake = Intake();
    StepRecorder* steps = StepRecorder::On(*intake);
    Frames(1);
    Unload(intake);
    Frames(14);  // landed before the step: it does not count
    ASSERT_EQ(intake->StackSize(), 1);
    EXPECT_TRUE(steps->lines.empty());

    Unload(intake);  // still flying when the step comes
    intake->OnTutorialTargeted();
    EXPECT_EQ(steps->lines, (std::vector<std::string>{"start"}));
    EXPECT_VEC_NEAR(intake->BasePoint(), Vec3(4, 0, -1));
    EXPECT_EQ(intake->PointerAreaSize(), Vec2(2, 2));
    Frames(5);
    EXPECT_EQ(steps->lines.size(), 1u) << "done when the item lands, not when it sets off";
    Frames(9);
    EXPECT_EQ(steps->lines, (std::vector<std::string>{"start", "complete"}));
    EXPECT_FALSE(intake->HasTutorial);
    Unload(intake);
    Frames(14);
    EXPECT_EQ(intake->StackSize(), 3);
    EXPECT_EQ(steps->lines.size(), 2u);
}

TEST_F(FactoryStepsTest, InTheSequenceTheOutputIsDoneByACupTakenWhileItsStepRuns) {
    Container_Factory* intake = Intake();
    ItemSpawner_Factory* output = Output();
    Item* early = output->Spawn(false);
    Item* later = output->Spawn(false);
    MakeTutorialPlayer({0, 0, -4});
    Tutorial t = MakeTutorial({intake, output});
    Frames(1);
    ASSERT_TRUE(t.Shown());
    EXPECT_VEC_NEAR(t.marker->transform()->Position(), Vec3(4, 0, -1));
    EXPECT_EQ(t.marker->size, Vec2(2, 2));

    // A cup taken while the intake's step runs is no business of the output's step.
    Take(early);
    EXPECT_EQ(t.manager->CurrentStepIndex, 0);
    Unload(intake);
    Frames(14);
    EXPECT_EQ(Prefs::GetInt("StepKey"), 1);
    ASSERT_TRUE(t.Shown());
    EXPECT_VEC_NEAR(t.marker->transform()->Position(), Vec3(6.3f, 0, -1.2f));
    EXPECT_EQ(t.marker->size, Vec2(2, 1.6f));

    Take(later);
    EXPECT_EQ(Prefs::GetInt("StepKey"), 2);
    EXPECT_EQ(Prefs::GetInt("TutorialKey"), 1);
    EXPECT_TRUE(t.Hidden());
    EXPECT_EQ(output->SpaceCount(), 4);
}

}  // namespace
