// Workers, the station and the shop in level data: what the checker refuses (with file and
// JSON path), and a bought worker hired again from its template when the level is set up.
#include <filesystem>
#include <string>

#include "WorkerFixtures.h"
#include "platform/data/Levels.h"

namespace {

// Exercises level data from both ends: what the checker says about it, and what comes alive when
// it is opened. One test reads two level files through Levels::Check and compares the problem
// lines. Another builds a shop in code and calls the validate functions itself, with no level file
// involved. The last stores a purchase in Prefs, opens the levels, loads a scene and follows the
// worker hired from that record until it stands at the roaster.
const std::string kLevels = std::string(COFFEE_TEST_DATA) + "/levels";

// Ends each line with a newline, so an empty list gives an empty string, and that is how the first
// check below states "no problems" while still printing them when it fails.
std::string Joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
}

class WorkerLevelTest : public WorkerTest {
protected:
    // The levels are closed before the base fixture tears down what it set up. Googletest also
    // calls TearDown after a failed ASSERT, so a test that stops halfway still closes them.
    void TearDown() override {
        Levels::Close();
        WorkerTest::TearDown();
    }
};

TEST_F(WorkerLevelTest, TheCheckerRefusesWhatWouldLeaveAWorkerStuckOrTheShopBroken) {
    EXPECT_EQ(Joined(Levels::Check(kLevels + "/shop.json")), "");

    const auto problems = Levels::Check(kLevels + "/broken.json");
    const std::string all = Joined(problems);
    // Each entry is a fragment looked up in the joined text, not a whole line, so some leave out
    // the file, the path or the end of the message.
    const char* expected[] = {
        // the building registry
        "/objects/2/components/0: 'Roaster' (BuildingTag Factory_1): a second tag for Factory_1 (also on 'SecondRoaster')",
        "/objects/3/components/0: 'SecondRoaster' (BuildingTag Factory_1): a second tag for Factory_1 (also on 'Roaster')",
        "/objects/4/components/0: 'Window' (BuildingTag DriveThrough): needs DeliverPoint",
        // task lists that would never get going, or never return
        "'LoneWorker' (Worker): Tasks[0] 'LoneWorker' (AITask_Deliver2Customer) delivers before any fetch",
        "'LoneWorker' (Worker): Tasks[1] 'Elsewhere' (AITask_GetItem) is not on the worker or below it",
        "'LoneWorker' (Worker): needs a kinematic Rigidbody on its own object",
        "'Elsewhere' (AITask_GetItem): CollectCol must be a trigger",
        "'Elsewhere' (AITask_GetItem): RadiousMultiplier must be more than 0",
        "'OnlyFetches' (Worker): every task in Tasks fetches",
        "'OnlyFetches' (Worker): CanGetFruit needs Stick",
        "'NoTasks' (Worker): Tasks is empty",
        // the station and what its workers need from the level
        "/objects/9/components/1/col: the link {\"ref\":\"glow\"} points to something without the needed component",
        "'WorkerStation' (WorkerStation): needs col, its trigger volume",
        "'WorkerStation' (WorkerStation): OpenDuration must be more than 0 seconds, is 0",
        "'WorkerStation' (WorkerStation): WorkerPrefab[2] needs the DriveThroughService worker template",
        "'WorkerStation' (WorkerStation): WorkerPrefab[0] 'Worker_Cashier': Tasks[0] (AITask_GetItem) goes to the LoadPoint "
        "of Factory_2, but no BuildingTag in this level is Factory_2",
        "'WorkerStation' (WorkerStation): WorkerPrefab[0] 'Worker_Cashier': Tasks[1] (AITask_Deliver2Customer) serves "
        "customers, but this level has no CustomerManager",
        "'WorkerStation' (WorkerStation): WorkerPrefab[1] 'Worker_CoffeeShop': Tasks[1] (AITask_Deliver2Factory) goes to "
        "the DeliverPoint of Factory_2",
        "'WorkerStation' (WorkerStation): WorkerPrefab[3] 'Worker_FruitBearer': Tasks[0] (AITask_GetItem) fetches red "
        "beans, but no tree in this level grows Bean_red",
        // the HUD and the shop
        "'HUD' (UIManager): workerPanel and Station go together",
        "'Shop' (ShopPanel): AllButtons[1] 'hire_fruit_again' hires FruitBearer 0 like an earlier button: both would "
        "keep their purchase under \"Bought_FruitBearer0\"",
        "'Shop' (ShopPanel): its ClipPlayer has no \"WorkerPanel_close\" clip",
        "'hire_two' (ShopButton_WorkerSpawn): MaxLevel must be 1 (a button hires one worker), is 2",
        "'hire_unlisted' (ShopButton_WorkerSpawn): is in no ShopPanel's AllButtons",
        "'capacity' (ShopButton_WorkerCapacity): MaxLevel 4 is beyond the CapacityLevels of 'Worker_Cashier' (levels 0 to 3)",
        "'capacity' (ShopButton_WorkerCapacity): MaxLevel 4 is beyond the CapacityLevels of 'Worker_CoffeeShop'",
        "'capacity' (ShopButton_WorkerCapacity): MaxLevel 4 is beyond the CapacityLevels of 'Worker_FruitBearer'",
        "'speed' (ShopButton_WorkerSpeed): Costs needs a price for each of its 3 levels, has 2",
        "'player_capacity' (ShopButton_PlayerCapacity): Costs[1] must be 0 or more, is -350",
    };
    for (const char* e : expected) EXPECT_NE(all.find(e), std::string::npos) << "wanted: " << e << "\n" << all;
    // The loop above only proves that the wanted problems are present. Comparing the counts makes
    // an extra one fail too, so a new fault in broken.json needs its own entry in the list.
    EXPECT_EQ(problems.size(), std::size(expected)) << all;
    EXPECT_NE(all.find("broken.json /objects/10/children/3/children/4/children/0/components/1: 'capacity'"),
              std::string::npos)
        << "each problem names the file and the JSON path of its component\n" << all;
}

TEST_F(WorkerLevelTest, AShopCloseClipThatNeverHidesThePanelIsRefused) {
    Shop shop = MakeShop({0, 0, 0}, {});
    // The clip itself stays and only its events go, so the refusal has to come from the missing
    // event and not from a missing clip.
    panelClose->events.clear();
    ReadContext ctx;
    ctx.file = "test.json";
    // Walks from ShopPanel up through its base types and runs each validate function there is, so
    // inherited checks report into the same context. Types without one are skipped.
    for (const TypeInfo* t = &ShopPanel::StaticType(); t; t = t->base)
        if (t->validate) t->validate(shop.panel, ctx);
    // Looks for this one message only: the shop was made without worker templates, so other
    // problems may stand beside it.
    EXPECT_NE(Joined(ctx.problems).find("its \"WorkerPanel_close\" clip needs an event calling \"Deactive\""),
              std::string::npos)
        << Joined(ctx.problems);
}

TEST_F(WorkerLevelTest, ABoughtWorkerIsHiredAgainFromItsTemplateAndGoesToWork) {
    // Both values must be stored before the scene loads, because the set-up reads them. The key is
    // "Bought_" with the worker type and its index, here FruitBearer and 0.
    Prefs::SetInt("Bought_FruitBearer0", 1);
    Prefs::SetInt("WorkerCapacityLevel", 1);
    ASSERT_TRUE(Levels::Open(kLevels)) << Joined(Levels::Problems());
    ASSERT_TRUE(Levels::LoadScene(1)) << Joined(Levels::Problems());
    GameObject* treeObject = World::Find("Tree");
    ASSERT_NE(treeObject, nullptr);
    treeObject->GetComponent<Tree>()->Activate(false);  // its tile was bought
    // Five frames at 60 a second are about 0.083 s, enough for the shop's set-up, which runs 0.05
    // s after the HUD starts and does the hiring.
    Frames(5);

    WorkerStation* station = WorkerStation::Instance.Get();
    ASSERT_NE(station, nullptr);
    // Has to be an ASSERT: the next line takes element 0, which an empty list does not have.
    ASSERT_EQ(station->Workers[WorkerType::FruitBearer].size(), 1u);
    Worker* w = station->Workers[WorkerType::FruitBearer][0].Get();
    EXPECT_TRUE(station->Workers[WorkerType::Cashier].empty());
    EXPECT_LE(Ground(w->transform()->Position(), station->WorkerSpawnPos->Position()), 1.0f + 1e-3f);
    EXPECT_EQ(w->CarryDatas[ItemCarryType::Back]->capacity, 5) << "the stored capacity level applies";

    // Its own copy's tasks, sphere, stick and hit volume work together: it knocks beans off the
    // tree onto its own back and heads for the roaster.
    ASSERT_TRUE(FramesUntil([&] { return w->CurrentTaskIndexs == 1; }, 1800));
    // Five is the capacity checked above, so it moved on to its second task with a full back.
    EXPECT_EQ(w->CarriedItems[ItemCarryType::Back].size(), 5u);
    // The hired worker is a copy, and its task list must point into that copy. A task still on the
    // template's object would act for the template instead.
    EXPECT_NE(w->Tasks[0]->gameObject(), Levels::Template("Worker_FruitBearer"));
    ASSERT_TRUE(FramesUntil([&] { return w->Agent()->isStopped(); }));
    EXPECT_LT(Ground(w->transform()->Position(), BuildingTag::GetDeliverPoint(BuildingType::Factory_1)->Position()),
              0.4f);
}

}  // namespace
