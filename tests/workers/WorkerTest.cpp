// The worker on its own: the task cycle, what it picks and what it says when full or empty,
// the hand layer, its levels, and axe mode at tree volumes.
#include <string>
#include <vector>

#include "WorkerFixtures.h"


namespace {

// What the scripted tasks and the worker below were told, in order.
std::vector<std::string> journal;

// A task the test finishes by hand, or one that finishes as it starts. Its fields are
// reflected so the pool's copies keep them.
class ScriptTask : public AITask {
    COFFEE_COMPONENT(ScriptTask, AITask)
    std::string label;
    bool finishAtStart = false;

    void InitiateTask(Worker*, Animator*) override { journal.push_back("init " + label); }
    void StartTask() override {
        journal.push_back("start " + label);
        if (finishAtStart) FinishTask();
    }
    void UpdateTask() override {}
    bool FetchesItems() const override { return finishAtStart; }
    void Finish() { FinishTask(); }
};

// A worker that says when its list starts over.
class ResetRecordingWorker : public Worker {
    COFFEE_COMPONENT(ResetRecordingWorker, Worker)

protected:
    void OnTasksReset() override { journal.push_back("reset"); }
};

}  // namespace

REGISTER_COMPONENT(ScriptTask)
void ScriptTask::Reflect(TypeBuilder<ScriptTask>& t) {
    t.Field("label", &ScriptTask::label).Field("finishAtStart", &ScriptTask::finishAtStart);
}
REGISTER_COMPONENT(ResetRecordingWorker)
void ResetRecordingWorker::Reflect(TypeBuilder<ResetRecordingWorker>&) {}

namespace {

class WorkerCycleTest : public WorkerTest {
protected:
    void SetUp() override {
        WorkerTest::SetUp();
        journal.clear();
    }

    // A placed worker whose list is one ScriptTask per letter of `tasks`; a '!' after a letter
    // makes that task finish as it starts.
    ResetRecordingWorker* ScriptedWorker(const std::string& tasks) {
        WorkerPlan plan;
        plan.tasks.clear();
        ResetRecordingWorker* w = WorkerTemplate<ResetRecordingWorker>(plan);
        for (size_t i = 0; i < tasks.size(); ++i) {
            if (tasks[i] == '!') continue;
            auto* task = w->gameObject()->AddComponent<ScriptTask>();
            task->label = std::string(1, tasks[i]);
            task->finishAtStart = i + 1 < tasks.size() && tasks[i + 1] == '!';
            w->Tasks.push_back(task);
        }
        return Hire(w, {0, 0, 0});
    }
    ScriptTask* Task(Worker* w, const std::string& label) {
        for (auto& t : w->Tasks)
            if (auto* s = dynamic_cast<ScriptTask*>(t.Get()); s && s->label == label) return s;
        ADD_FAILURE() << "no task " << label;
        return nullptr;
    }
    std::string Take() {
        std::string s;
        for (const auto& line : journal) s += (s.empty() ? "" : ", ") + line;
        journal.clear();
        return s;
    }
};

TEST_F(WorkerCycleTest, TheListRunsInOrderAndStartsOverForEver) {
    struct Case {
        const char* tasks;
        const char* atStart;
        // Each step finishes the named task, then the journal must read `then`.
        std::vector<std::pair<const char*, const char*>> steps;
    };
    const Case cases[] = {
        {"AB", "init A, init B, reset, start A",
         {{"A", "start B"}, {"B", "reset, start A"}, {"A", "start B"}, {"B", "reset, start A"}}},
        // A task that finished already is no longer listened to: its late raise changes nothing.
        {"AB", "init A, init B, reset, start A", {{"A", "start B"}, {"A", ""}, {"B", "reset, start A"}}},
        {"A", "init A, reset, start A", {{"A", "reset, start A"}, {"A", "reset, start A"}}},
        // Finishing inside its own start runs the next task within the same call.
        {"A!B", "init A, init B, reset, start A, start B", {{"B", "reset, start A, start B"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tasks);
        Worker* w = ScriptedWorker(c.tasks);
        Frames(1);
        EXPECT_EQ(Take(), c.atStart);
        for (auto [finish, then] : c.steps) {
            Task(w, finish)->Finish();
            EXPECT_EQ(Take(), then) << "after " << finish << " finished";
        }
        GameObject::DestroyImmediate(w->gameObject());
    }
}

TEST_F(WorkerCycleTest, AListInWhichEveryTaskFinishesAsItStartsStopsWithAnErrorInsteadOfNeverReturning) {
    Worker* w = ScriptedWorker("A!B!");
    Frames(1);
    EXPECT_TRUE(log.Contains("every task finished as it started")) << Take();
    EXPECT_EQ(w->CurrentTask.Get(), nullptr);
    Frames(3);  // and the frame tick goes on
}

// ---------------------------------------------------------------- items

class WorkerItemsTest : public WorkerTest {
protected:
    // A worker placed off any mesh with no tasks: only its carrying is exercised.
    Worker* Idle(ItemType item, std::vector<int> capacity) {
        WorkerPlan plan;
        plan.item = item;
        plan.capacity = std::move(capacity);
        plan.tasks.clear();
        plan.canGetFruit = false;
        return Hire(WorkerTemplate(plan), {0, 0, 0});
    }
    Item* New(Item* tmpl) { return tmpl->Create(nullptr, {5, 0, 5}); }

    int fulls = 0, empties = 0;
    void Full() { ++fulls; }
    void Empty() { ++empties; }
    void Listen(Worker* w) {
        w->OnItemMaxOut.Add(Delegate<>::Bind(nullptr, [this] { Full(); }));
        w->OnItemsDeplete.Add(Delegate<>::Bind(nullptr, [this] { Empty(); }));
    }
};

TEST_F(WorkerItemsTest, ItTakesOnlyItsOwnTypeAndSaysFullAtEveryOfferOnceFull) {
    Worker* w = Idle(ItemType::Cup, {2});
    Listen(w);
    struct Offer {
        Item* tmpl;
        bool taken;
        int fullsAfter;
    };
    const Offer offers[] = {
        {bean, false, 0},  // another type: left alone, no word
        {cup, true, 0},
        {cup, true, 1},    // the pick that fills the hands
        {cup, false, 2},   // full already: refused, and full is said again
        {brown, false, 2},
    };
    for (const Offer& o : offers) {
        SCOPED_TRACE(o.tmpl->Name() + " offered with " + std::to_string(fulls) + " fulls so far");
        Item* item = New(o.tmpl);
        EXPECT_EQ(w->PickItem(item), o.taken);
        EXPECT_EQ(fulls, o.fullsAfter);
        EXPECT_EQ(item->Col->Enabled(), !o.taken) << "a refused item must stay pickable";
    }
    Frames(14);
    EXPECT_EQ(w->ItemCount(ItemType::Cup), 2);
    EXPECT_EQ(w->ItemCount(ItemType::Bean_red), 0);
}

TEST_F(WorkerItemsTest, HandingOutTheLastArrivedItemSaysEmptyWhileTheHandLayerFollowsEveryCupHeld) {
    Worker* w = Idle(ItemType::Cup, {4});
    Listen(w);
    EXPECT_EQ(LayerWeight(w, 2), 0.0f);
    w->PickItem(New(cup));
    EXPECT_EQ(LayerWeight(w, 2), 1.0f) << "a cup on its way to the hands counts";
    w->PickItem(New(cup));
    Frames(14);

    ASSERT_NE(w->GetItem(ItemType::Cup), nullptr);
    EXPECT_EQ(empties, 0);
    EXPECT_EQ(LayerWeight(w, 2), 1.0f);

    w->PickItem(New(cup));  // still flying when the last arrived one leaves
    ASSERT_NE(w->GetItem(ItemType::Cup), nullptr);
    EXPECT_EQ(empties, 1);
    EXPECT_EQ(LayerWeight(w, 2), 1.0f);

    Frames(14);
    ASSERT_NE(w->GetItem(ItemType::Cup), nullptr);
    EXPECT_EQ(empties, 2);
    EXPECT_EQ(LayerWeight(w, 2), 0.0f);
}

TEST_F(WorkerItemsTest, LevelsReachOnlyItsOwnSlotAndSpeedsBeyondTheListChangeNothing) {
    Worker* w = Idle(ItemType::Bean_brown, {3, 5, 7});
    const CarryData* backLayout = w->CarryDatas[ItemCarryType::Back].Get();
    const CarryData* handLayout = w->CarryDatas[ItemCarryType::Hand].Get();
    w->SetCapacityLevel(2);
    EXPECT_EQ(backLayout->capacity, 7);
    EXPECT_EQ(handLayout->capacity, 0);

    struct Speed {
        int level;
        float expected;
    };
    for (Speed s : {Speed{1, 4.0f}, Speed{2, 4.0f}, Speed{-1, 4.0f}, Speed{0, 3.0f}}) {
        w->SetSpeedLevel(s.level);
        EXPECT_EQ(w->Agent()->speed, s.expected) << "after level " << s.level;
    }
}

// ---------------------------------------------------------------- axe mode

class WorkerAxeTest : public WorkerTest {
protected:
    // A worker with room for 2 of its items (and for 2 more in its other slot) that swings at
    // trees, standing west of the trees.
    Worker* Swinger(ItemType item = ItemType::Bean_red) {
        WorkerPlan plan;
        plan.item = item;
        plan.capacity = {2};
        plan.otherCapacity = {2};
        plan.tasks.clear();
        Worker* w = Hire(WorkerTemplate(plan), {-4, 0, 0});
        for (ItemCarryType slot : EnumValues<ItemCarryType>()) w->Carrier::SetCapacityLevel(slot, 0);
        Frames(1);
        return w;
    }
    // Walks the worker (off any mesh, so its agent leaves it alone) to x.
    static void StepTo(Worker* w, float x) {
        w->transform()->SetPosition({x, 0, 0});
        Frames(2);
    }
    static bool Swinging(Worker* w) {
        return w->Stick->ActiveSelf() && LayerWeight(w, 1) == 1.0f && w->Anim->IsInState(1, "Swing");
    }
    static bool Resting(Worker* w) {
        return !w->Stick->ActiveSelf() && LayerWeight(w, 1) == 0.0f && !w->Anim->IsInState(1, "Swing");
    }
};

TEST_F(WorkerAxeTest, OverlappingTreesStartTheSwingAtTheFirstAndEndItOnlyWhenBothAreLeft) {
    TreeVolume({0, 1, 0});
    TreeVolume({1.6f, 1, 0});
    Worker* w = Swinger();
    ASSERT_TRUE(Resting(w));
    const std::pair<float, bool> walk[] = {{0, true}, {0.8f, true}, {2.0f, true}, {5.0f, false}};
    for (auto [x, swinging] : walk) {
        StepTo(w, x);
        EXPECT_EQ(Swinging(w), swinging) << "at x = " << x << " touching " << w->TreeCount;
        EXPECT_EQ(Resting(w), !swinging) << "at x = " << x;
    }
}

TEST_F(WorkerAxeTest, NoSwingWithACupInTheHandsOrAFullBack) {
    TreeVolume({0, 1, 0});
    for (bool cupInHands : {true, false}) {
        SCOPED_TRACE(cupInHands ? "a cup in the hands" : "a full back");
        Worker* w = Swinger(cupInHands ? ItemType::Cup : ItemType::Bean_red);
        Item* tmpl = cupInHands ? cup : bean;
        for (int i = 0; i < (cupInHands ? 1 : 2); ++i) w->PickItem(tmpl->Create(nullptr, {-4, 0, 0}));
        StepTo(w, 0);
        EXPECT_EQ(w->TreeCount, 1);
        EXPECT_TRUE(Resting(w));
        EXPECT_EQ(LayerWeight(w, 2), cupInHands ? 1.0f : 0.0f);
        GameObject::DestroyImmediate(w->gameObject());
        Frames(2);
    }
}

TEST_F(WorkerAxeTest, FillingUpWhileSwingingEndsTheSwingUntilATreeIsTouchedAnew) {
    TreeVolume({0, 1, 0});
    Worker* w = Swinger();
    StepTo(w, 0);
    ASSERT_TRUE(Swinging(w));
    w->PickItem(bean->Create(nullptr, {0, 0, 0}));
    EXPECT_TRUE(Swinging(w));
    w->PickItem(bean->Create(nullptr, {0, 0, 0}));
    EXPECT_TRUE(Resting(w)) << "full: the swing ends at once";

    Frames(14);
    w->GetItem(ItemType::Bean_red);
    Frames(30);
    EXPECT_TRUE(Resting(w)) << "room again, but still at the same tree";
    StepTo(w, -4);
    StepTo(w, 0);
    EXPECT_TRUE(Swinging(w)) << "a fresh touch";
}

}  // namespace
