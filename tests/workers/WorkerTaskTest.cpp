// Workers running their task lists on a baked floor with real physics: the fruit bearer's
// loop between a tree and the roaster, fetching cups at a factory, going straight back to
// delivering with items in hand, waiting for a point that is not there yet; and the point
// look-ups and the building registry behind them.
#include <ostream>
#include <set>
#include <string>

#include "WorkerFixtures.h"
#include "platform/core/Log.h"

namespace {

// Hires workers on a floor baked in SetUp and follows them through a list with the fetch at index
// 0 and the delivery at index 1. Progress is read from the task index, the agent's destination and
// stopped state, and what lies in the intake. Buildings and trees are mostly set up before hiring,
// because a worker looks for its point as its task starts; the waiting tests turn that order round
// on purpose. The last tests question the point look-ups and the building registry directly, with
// no worker.
class WorkerTaskTest : public WorkerTest {
protected:
    void SetUp() override {
        WorkerTest::SetUp();
        WalkableFloor();
    }
    // Gives null when the first entry is some other kind of task, and needs a list that is not
    // empty.
    static AITask_GetItem* Fetch(Worker* w) { return dynamic_cast<AITask_GetItem*>(w->Tasks[0].Get()); }
    static bool Fetching(Worker* w) { return w->CurrentTaskIndexs == 0; }
    static bool Delivering(Worker* w) { return w->CurrentTaskIndexs == 1; }
    static bool Arrived(Worker* w) {
        NavAgent* a = w->Agent();
        // Zero velocity alone would also fit a worker that has not set off yet. Asking for a path
        // that is no longer pending rules that out.
        return a->hasPath() && !a->pathPending() && a->velocity() == Vec3::Zero();
    }
    // An item of `type` that lands in the hands or on the back the moment it is picked.
    Item* Instant(ItemType type) {
        Item* tmpl = ItemTemplate("Instant" + EnumName(type), type, catalogue->GetCarryType(type));
        // Set on the template, so each copy made from it skips the flight. An item still flying is
        // not handed out yet, which would blur the timings in these tests.
        tmpl->MoveDuration = 0;
        return tmpl;
    }
    // A worker that walked with three red beans to the roaster's delivery point and stands
    // there, the roaster's intake switched off so that nothing takes them yet.
    Worker* StandingAtTheRoaster(Building& roaster) {
        // The first position is the delivery point and the second the load point, so the worker
        // ends up near {5, 0, 5}.
        roaster = MakeBuilding(BuildingType::Factory_1, {5, 0, 5}, {5, 0, 2});
        roaster.intake->gameObject()->SetActive(false);
        Worker* w = Hire(WorkerTemplate(WorkerPlan{}), {-3, 0, -3});
        Item* held = Instant(ItemType::Bean_red);
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns a worker. Callers check HasFailure() instead. The beans are picked
        // before any frame runs, so the worker starts out with its hands or back already in use.
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(w->PickItem(held->Create(nullptr, {-3, 0, -3})));
        EXPECT_TRUE(FramesUntil([&] { return w->Agent()->isStopped(); }));
        EXPECT_TRUE(Delivering(w));
        return w;
    }
};

TEST_F(WorkerTaskTest, TheFruitBearerSwingsAtATreeUntilFullThenFillsTheRoasterAndGoesBack) {
    Tree* tree = LiveTree({-6, 0, 6});
    Building roaster = MakeBuilding(BuildingType::Factory_1, {6, 0, 0}, {6, 0, 3});
    WorkerPlan plan;
    // One entry per capacity level; with a single entry the worker is full at 4.
    plan.capacity = {4};
    Worker* w = Hire(WorkerTemplate(plan), {0, 0, -4});

    bool swung = false;
    ASSERT_TRUE(FramesUntil([&] {
        // Latched, since the stick is put away in the same moment the worker fills up and could no
        // longer be seen once the wait ends.
        swung = swung || (Fetching(w) && w->Stick->ActiveSelf() && LayerWeight(w, 1) == 1.0f);
        return Delivering(w);
    }, 1500)) << "never filled up at the tree";
    EXPECT_TRUE(swung) << "filled up without swinging";
    // 0.5 m is how far the fetch's point may lie from the tree, 0.4 m is the stopping distance,
    // and 0.05 m is slack.
    EXPECT_LE(Ground(w->transform()->Position(), tree->transform()->Position()), 0.5f + 0.4f + 0.05f);
    EXPECT_FALSE(w->Stick->ActiveSelf()) << "a full worker puts its stick away at once";
    EXPECT_EQ(LayerWeight(w, 1), 0.0f);

    ASSERT_TRUE(FramesUntil([&] { return Fetching(w); }, 1500)) << "never emptied at the roaster";
    EXPECT_EQ(roaster.intake->StackSize(), 4);
    EXPECT_LT(Ground(w->transform()->Position(), roaster.tag->DeliverPoint->Position()), 0.4f)
        << "stops within the fetch's 0.4 m";
    EXPECT_EQ(w->ItemCount(ItemType::Bean_red), 0);

    // Round two starts at the tree again.
    Frames(20);
    EXPECT_TRUE(Running(w));
    // Checks the destination and not the position, as the worker has only just left the roaster.
    EXPECT_LE(Ground(w->Agent()->destination(), tree->transform()->Position()), 0.5f + 0.05f);
}

TEST_F(WorkerTaskTest, AFetchStopsNearAPointScatteredAroundTheLoadPointAndGrowsItsSphereWhileStanding) {
    Building machine = MakeBuilding(BuildingType::Factory_2, {6, 0, -6}, {4, 0, 4}, ItemType::Cup);
    MakeBuilding(BuildingType::DriveThrough, {-6, 0, -6}, {-6, 0, -3}, ItemType::Cup);
    WorkerPlan plan;
    plan.item = ItemType::Cup;
    plan.capacity = {3};
    // Kept different from the fetch's 1.5 m, so that the sphere's own size and its size while
    // standing can be told apart below.
    plan.pickUpRadius = 1.0f;
    plan.tasks = {TaskPlan::FetchItems(1.5f), TaskPlan::DeliverTo(BuildingType::DriveThrough)};
    Worker* w = Hire(WorkerTemplate(plan), {-4, 0, -4});
    // The fetch picks its scattered point when the worker starts, so Targetpos means nothing
    // before this frame.
    Frames(1);
    AITask_GetItem* fetch = Fetch(w);
    const Vec3 load = machine.tag->LoadPoint->Position();
    EXPECT_EQ(fetch->StartRadius, 1.0f);
    EXPECT_LE(Ground(fetch->Targetpos, load), 1.5f + 1e-4f);
    // The scatter is horizontal only; the height stays that of the load point.
    EXPECT_EQ(fetch->Targetpos.y, load.y);
    EXPECT_EQ(w->Agent()->stoppingDistance, 0.4f);

    Frames(10);
    EXPECT_TRUE(Running(w));
    EXPECT_EQ(fetch->CollectCol->radius, 1.0f) << "walking, the sphere keeps its own radius";
    ASSERT_TRUE(FramesUntil([&] { return Arrived(w); }));
    // One more frame lets the task notice that the agent has come to rest and widen its sphere.
    Frames(1);
    EXPECT_LE(Ground(w->transform()->Position(), fetch->Targetpos), 0.4f + 1e-3f);
    EXPECT_FALSE(Running(w));
    EXPECT_EQ(fetch->CollectCol->radius, 1.5f) << "standing, it reaches further";
    Frames(60);
    EXPECT_TRUE(Fetching(w)) << "arriving does not end a fetch; only a full slot does";

    Item* cupNow = Instant(ItemType::Cup);
    // The third cup fills the slot and ends the fetch inside PickItem, so the next line needs no
    // frame in between.
    for (int i = 0; i < 3; ++i) w->PickItem(cupNow->Create(nullptr, w->transform()->Position()));
    EXPECT_TRUE(Delivering(w));
    ASSERT_TRUE(FramesUntil([&] { return Fetching(w); }));
    Frames(10);
    EXPECT_TRUE(Running(w));
    EXPECT_EQ(fetch->CollectCol->radius, 1.0f) << "the next fetch walks with the sphere back at its own size";
}

TEST_F(WorkerTaskTest, ACupWorkerFillsItsHandsFromTheMachinesOutput) {
    Building machine = MakeBuilding(BuildingType::Factory_2, {6, 0, -6}, {4, 0, 4}, ItemType::Cup, 9);
    Building window = MakeBuilding(BuildingType::DriveThrough, {-6, 0, -6}, {-6, 0, -3}, ItemType::Cup);
    WorkerPlan plan;
    plan.item = ItemType::Cup;
    plan.capacity = {3};
    plan.pickUpRadius = 1.5f;
    plan.tasks = {TaskPlan::FetchItems(1.0f), TaskPlan::DeliverTo(BuildingType::DriveThrough)};
    Worker* w = Hire(WorkerTemplate(plan), {-4, 0, -4});
    ASSERT_TRUE(FramesUntil([&] { return Delivering(w); })) << "picked " << w->CarriedItems[ItemCarryType::Hand].size();
    // SpaceCount is the number of free places: the output began with 9 cups and no gaps, and a
    // worker with room for 3 leaves 3 gaps.
    EXPECT_EQ(machine.output->SpaceCount(), 3) << "three cups taken off the output";
    EXPECT_EQ(LayerWeight(w, 2), 1.0f);
    ASSERT_TRUE(FramesUntil([&] { return Fetching(w); }));
    EXPECT_EQ(window.intake->StackSize(), 3);
    EXPECT_LT(Ground(w->transform()->Position(), window.tag->DeliverPoint->Position()), 0.4f);
    EXPECT_EQ(LayerWeight(w, 2), 0.0f);
}

TEST_F(WorkerTaskTest, LookingAtTheSourceTurnsTheStandingWorkerTowardsItsPoint) {
    MakeBuilding(BuildingType::Factory_2, {6, 0, -6}, {4, 0, 4}, ItemType::Cup);
    WorkerPlan plan;
    plan.item = ItemType::Cup;
    plan.tasks = {TaskPlan::FetchItems(1.0f), TaskPlan::DeliverTo(BuildingType::Factory_2)};
    Worker* w = Hire(WorkerTemplate(plan), {-4, 0, -4});
    Frames(1);
    AITask_GetItem* fetch = Fetch(w);
    ASSERT_TRUE(FramesUntil([&] { return Arrived(w); }));
    Frames(1);
    const Vec3 to = fetch->Targetpos - w->transform()->Position();
    // Within 5 cm of the point the direction to it is mostly noise, so the facing is not checked
    // there.
    if (Ground(fetch->Targetpos, w->transform()->Position()) > 0.05f) {
        const Vec3 forward = w->transform()->Forward();
        // Both directions are flattened and brought to length 1, which makes the dot product the
        // cosine of the angle between them; 1 means facing the point exactly.
        EXPECT_NEAR(Vec3::Dot(Vec3(forward.x, 0, forward.z).Normalized(), Vec3(to.x, 0, to.z).Normalized()), 1.0f, 1e-3f);
    }
    EXPECT_NEAR(w->transform()->Up().y, 1.0f, 1e-4f) << "turned about the vertical only";
}

TEST_F(WorkerTaskTest, AWorkerStillHoldingItsItemsSkipsTheFetchWithinItsOwnStart) {
    Building window = MakeBuilding(BuildingType::DriveThrough, {-6, 0, 6}, {-6, 0, 3}, ItemType::Cup);
    // A stocked machine gives the fetch somewhere to go, so skipping it cannot be put down to a
    // missing source.
    MakeBuilding(BuildingType::Factory_2, {6, 0, -6}, {6, 0, 6}, ItemType::Cup, 9);
    WorkerPlan plan;
    plan.item = ItemType::Cup;
    // Room for 4 with only 2 held: the worker skips the fetch because it holds something, not
    // because it is full.
    plan.capacity = {4};
    plan.tasks = {TaskPlan::FetchItems(1.0f), TaskPlan::DeliverTo(BuildingType::DriveThrough)};
    Worker* w = Hire(WorkerTemplate(plan), {0, 0, 0});
    Item* held = Instant(ItemType::Cup);
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(w->PickItem(held->Create(nullptr, {0, 0, 0})));
    Frames(1);
    EXPECT_TRUE(Delivering(w));
    EXPECT_LE(Ground(w->Agent()->destination(), window.tag->DeliverPoint->Position()), 0.05f);
    ASSERT_TRUE(FramesUntil([&] { return w->ItemCount(ItemType::Cup) == 0; }));
    EXPECT_EQ(window.intake->StackSize(), 2);
    EXPECT_TRUE(Fetching(w));
}

TEST_F(WorkerTaskTest, StandingAtTheDeliveryPointItAsksEverySecondSoAnIntakeThatAppearsLaterIsFilledToo) {
    Building roaster;
    Worker* w = StandingAtTheRoaster(roaster);
    // The helper's own checks do not stop the test, so it is stopped here if the worker did not
    // get into place.
    ASSERT_FALSE(HasFailure());
    // 1.5 s, long enough for at least one of the once-a-second requests to go unanswered.
    Frames(90);
    EXPECT_EQ(w->ItemCount(ItemType::Bean_red), 3) << "nothing to hand the beans to yet";

    roaster.intake->gameObject()->SetActive(true);
    Frames(75);  // within the next request, and three takes 0.1 s apart
    EXPECT_EQ(roaster.intake->StackSize(), 3);
    EXPECT_TRUE(Fetching(w));
}

// Others crowding in to the same point push a worker that already stands there: pushed out
// of the intake's reach it walks back within its next request instead of asking for ever.
TEST_F(WorkerTaskTest, ADeliveringWorkerPushedOffItsPointWalksBackAndUnloads) {
    Building roaster;
    Worker* w = StandingAtTheRoaster(roaster);
    ASSERT_FALSE(HasFailure());

    w->transform()->SetPosition({5, 0, 1});  // shoved 4 m off, far outside the intake's volume
    // Switched on only after the shove; the other way round, the intake could take the beans while
    // the worker still stood in its reach.
    roaster.intake->gameObject()->SetActive(true);
    // Up to 1 s until the next request, and half a second more for the worker to set off.
    Frames(int(1.5f / kDt));
    EXPECT_TRUE(Running(w)) << "still standing where no area hears it";
    ASSERT_TRUE(FramesUntil([&] { return roaster.intake->StackSize() == 3; }));
    EXPECT_EQ(w->ItemCount(ItemType::Bean_red), 0);
}

// Workers meeting head-on where neither can pass push against each other and get nowhere.
// Held where it is (as such a push holds it), a walking worker steps aside to a spot beside
// it after two seconds without headway, and then walks on to where it was going.
TEST_F(WorkerTaskTest, AWalkingWorkerThatGetsNowhereStepsAsideAndWalksOn) {
    Building roaster = MakeBuilding(BuildingType::Factory_1, {8, 0, 8}, {8, 0, 5});
    WorkerPlan plan;
    const Vec3 start{-6, 0, -6};
    Worker* w = Hire(WorkerTemplate(plan), start);
    Item* held = Instant(ItemType::Bean_red);
    ASSERT_TRUE(w->PickItem(held->Create(nullptr, start)));
    Frames(2);
    ASSERT_TRUE(Delivering(w));
    const Vec3 target = w->Agent()->destination();
    // Returns the index of the first frame after which `until` holds, or -1 if it does not within
    // n frames.
    auto heldFrames = [&](int n, const std::function<bool()>& until) {
        for (int i = 0; i < n; ++i) {
            // Put back before each frame, so that no headway can add up from one frame to the
            // next.
            w->transform()->SetPosition(start);  // pushed back by whoever stands in its way
            Frames(1);
            if (until()) return i;
        }
        return -1;
    };
    // A destination more than 0.5 m from the old one is the sign of stepping aside. Allowing 4 s
    // leaves room to report a late reaction as a wrong time and not as none at all.
    const int aside = heldFrames(int(4 / kDt), [&] { return Ground(w->Agent()->destination(), target) > 0.5f; });
    ASSERT_GE(aside, 0) << "it kept pushing";
    EXPECT_NEAR(float(aside) * kDt, Worker::kStuckSeconds, 0.2f);
    EXPECT_LE(Ground(w->Agent()->destination(), start), Worker::kAsideReach * 1.2f) << "aside means beside it";
    // The worker is no longer held here. Once the time for stepping aside is over, with 0.1 s to
    // spare, the old destination must be back.
    Frames(int((Worker::kAsideSeconds + 0.1f) / kDt));
    EXPECT_LE(Ground(w->Agent()->destination(), target), 1e-3f) << "it went on to where it was going";
    ASSERT_TRUE(FramesUntil([&] { return roaster.intake->StackSize() == 1; }));
}

// A fetch standing where no item reaches it walks to a fresh point after a while: a red-bean
// worker whose stick is held far above the crown, and a cup worker whose pick-up sphere has
// shrunk to nothing beside a machine's full output.
TEST_F(WorkerTaskTest, AFetchThatGetsNothingWhereItStandsTriesAFreshPoint) {
    LiveTree({-6, 0, 6});
    MakeBuilding(BuildingType::Factory_1, {-6, 0, -6}, {-6, 0, -3});
    MakeBuilding(BuildingType::Factory_2, {6, 0, -6}, {6, 0, 6}, ItemType::Cup, 3);
    // Both workers start about 5.7 m from their source, 4 m along each axis, so they arrive at
    // nearly the same time. The one-second margins below count from the later arrival and depend
    // on that.
    Worker* picker = Hire(WorkerTemplate(WorkerPlan{}), {-2, 0, 2});
    // Lifts the stick 30 m up, so the worker swings at the tree without touching a bean.
    picker->Stick->transform()->SetLocalPosition({0, 30, 0});
    WorkerPlan cups;
    cups.name = "CupWorker";
    cups.item = ItemType::Cup;
    cups.canGetFruit = false;
    cups.pickUpRadius = 0.001f;
    cups.tasks = {TaskPlan::FetchItems(), TaskPlan::DeliverTo(BuildingType::Factory_2)};
    Worker* waiter = Hire(WorkerTemplate(cups), {2, 0, 2});

    ASSERT_TRUE(FramesUntil([&] { return Arrived(picker) && Arrived(waiter); }));
    // Shows that the picker does touch the tree, so its empty back comes from the raised stick and
    // not from standing in the wrong place.
    ASSERT_GE(picker->TreeCount, 1) << "it must stand at the tree, swinging";
    const float limit = AITask_GetItem::kStandStillSeconds;
    Worker* const workers[] = {picker, waiter};
    Vec3 points[2];
    for (int i = 0; i < 2; ++i) points[i] = workers[i]->Agent()->destination();
    // The two waits straddle the limit: the first ends 1 s before it, where nothing may have
    // changed, and the second carries on to 1 s after it.
    Frames(int((limit - 1) / kDt));
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(workers[i]->Name());
        EXPECT_EQ(workers[i]->Agent()->destination(), points[i]) << "gave up before " << limit << " s";
        EXPECT_FALSE(Running(workers[i]));
        EXPECT_EQ(workers[i]->ItemCount(workers[i]->TargetItemType), 0);
    }
    Frames(int(2 / kDt));
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(workers[i]->Name());
        EXPECT_NE(workers[i]->Agent()->destination(), points[i]) << "still standing where nothing comes";
        EXPECT_TRUE(Fetching(workers[i]));
    }
}

// What is missing when the worker starts, and how it comes.
enum class Missing { Tree, CoffeeMachine, Roaster };

// Runs the same test once per Missing value: the worker starts without the thing named, and
// Provide builds it later.
class WorkerWaitTest : public WorkerTaskTest, public ::testing::WithParamInterface<Missing> {
protected:
    // Builds what was missing; returns the point the worker should now head for.
    Vec3 Provide(Missing m) {
        switch (m) {
            case Missing::Tree: return LiveTree({6, 0, 6})->transform()->Position();
            case Missing::CoffeeMachine:
                // Cups are fetched at the load point, so that is where the worker should head; for
                // the roaster it is the delivery point, as the worker already holds a bean.
                return MakeBuilding(BuildingType::Factory_2, {6, 0, 0}, {6, 0, 6}, ItemType::Cup, 3).tag->LoadPoint->Position();
            case Missing::Roaster:
                return MakeBuilding(BuildingType::Factory_1, {6, 0, 6}, {6, 0, 3}).tag->DeliverPoint->Position();
        }
        // Reached only by a value outside the enum; without it the function could end without
        // returning anything.
        return {};
    }
};

TEST_P(WorkerWaitTest, WithoutAPointTheTaskStaysWhereItIsAndAsksAgainUntilThereIsOne) {
    const Missing missing = GetParam();
    WorkerPlan plan;
    plan.item = missing == Missing::CoffeeMachine ? ItemType::Cup : ItemType::Bean_red;
    // The 0.3 m scatter comes back below as the distance allowed between the destination and the
    // point.
    plan.tasks = {TaskPlan::FetchItems(0.3f), TaskPlan::DeliverTo(BuildingType::Factory_1)};
    Worker* w = Hire(WorkerTemplate(plan), {-3, 0, -3});
    const bool delivering = missing == Missing::Roaster;
    if (delivering) {
        // One bean in hand makes the worker skip its fetch, so it waits at the delivery and the
        // lack of a tree does not matter.
        ASSERT_TRUE(w->PickItem(Instant(plan.item)->Create(nullptr, {-3, 0, -3})));
    }
    const Vec3 start = w->transform()->Position();
    // 2 s is several rounds of asking, so the worker is seen to stay put through repeated failures
    // and not just the first.
    Frames(120);
    EXPECT_EQ(w->CurrentTaskIndexs, delivering ? 1 : 0);
    EXPECT_LE(Ground(w->transform()->Position(), start), 1e-3f) << "it must wait where it is";
    EXPECT_FALSE(Running(w));

    const Vec3 point = Provide(missing);
    // One full interval between requests plus 2 frames: at 0.5 s that is 32. The point may appear
    // just after a request, so the whole interval has to be allowed for.
    Frames(int(AITask::kAskAgainSeconds * 60) + 2);
    EXPECT_LE(Ground(w->Agent()->destination(), point), 0.3f + 0.05f) << "asked again within 0.5 s";
    EXPECT_TRUE(Running(w));
    EXPECT_TRUE(FramesUntil([&] { return Ground(w->transform()->Position(), point) < 1.0f; }));
}

// Indexed by the value of Missing, so the order must match the enum.
const char* const kMissingNames[] = {"NoTree", "NoCoffeeMachine", "NoRoaster"};
// GoogleTest builds test names from these, which is why they are unique and hold only letters.
std::string MissingName(const ::testing::TestParamInfo<Missing>& info) { return kMissingNames[int(info.param)]; }
// Lets GoogleTest print the parameter by name in its messages; it finds this overload through the
// enum's namespace.
void PrintTo(Missing m, std::ostream* os) { *os << kMissingNames[int(m)]; }
INSTANTIATE_TEST_SUITE_P(Points, WorkerWaitTest, ::testing::Values(Missing::Tree, Missing::CoffeeMachine, Missing::Roaster),
                         MissingName);

// ---------------------------------------------------------------- look-ups

TEST_F(WorkerTaskTest, RedBeansAreFetchedAtRedBeanTreesOnlyEachAsLikelyAsTheNext) {
    EXPECT_FALSE(AITask::GetItemLoadPoint(ItemType::Bean_red).has_value()) << "no tree yet";
    Tree* a = LiveTree({-6, 0, 0});
    Tree* b = LiveTree({6, 0, 0});
    TreeShape brownShape;
    brownShape.name = "BrownTree";
    brownShape.position = {0, 0, 8};
    Tree* brownTree = MakeTree(brownShape);
    // Changed before Activate, so that the tree fills with brown beans from the start.
    brownTree->Spawner->TargetItem = brown;
    brownTree->Activate(false);
    // The brown tree is registered along with the others, so it is left out for what it grows and
    // not because it is unknown.
    ASSERT_EQ(Tree::FruitTrees.size(), 3u);

    int atA = 0, atB = 0;
    // With an even choice each tree is expected 200 times with a standard deviation of 10. The
    // bound of 150 lies five deviations below, so chance alone will hardly ever fail the test.
    for (int i = 0; i < 400; ++i) {
        const std::optional<Vec3> p = AITask::GetItemLoadPoint(ItemType::Bean_red);
        ASSERT_TRUE(p.has_value());
        // Exact comparison works because the look-up returns the tree's own position; the scatter
        // is added later, by the fetch.
        if (*p == a->transform()->Position()) {
            ++atA;
        } else {
            ASSERT_EQ(*p, b->transform()->Position()) << "a tree that does not grow red beans was picked";
            ++atB;
        }
    }
    EXPECT_GT(atA, 150);
    EXPECT_GT(atB, 150);
}

TEST_F(WorkerTaskTest, LoadAndDeliveryPointsComeFromTheTaggedBuildings) {
    Building roaster = MakeBuilding(BuildingType::Factory_1, {1, 0, 0}, {2, 0, 0});
    Building machine = MakeBuilding(BuildingType::Factory_2, {3, 0, 0}, {4, 0, 0});
    struct Case {
        ItemType item;
        std::optional<Vec3> load, deliver;
    };
    // Delivery points are at x = 1 and 3, load points at x = 2 and 4. Brown beans take both from
    // Factory_1 and cups both from Factory_2. Cash belongs to no building and yields the origin,
    // while nullopt means there is no point at present, which is what makes a task ask again.
    const Case cases[] = {
        {ItemType::Bean_brown, Vec3{2, 0, 0}, Vec3{1, 0, 0}},
        {ItemType::Cup, Vec3{4, 0, 0}, Vec3{3, 0, 0}},
        {ItemType::Cash, Vec3::Zero(), Vec3::Zero()},
        {ItemType::Bean_red, std::nullopt, Vec3::Zero()},  // no tree offers any
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(EnumName(c.item));
        EXPECT_EQ(AITask::GetItemLoadPoint(c.item), c.load);
        EXPECT_EQ(AITask::getItemDeliverPoint(c.item), c.deliver);
    }
    EXPECT_EQ(BuildingTag::GetTrasnform(BuildingType::Factory_2), machine.tag->transform());
    EXPECT_EQ(BuildingTag::GetLoadPoint(BuildingType::Factory_1), roaster.tag->LoadPoint.Get());
    // A type with no building gives null, so callers must check before using the point.
    EXPECT_EQ(BuildingTag::GetDeliverPoint(BuildingType::DriveThrough), nullptr);
    EXPECT_FALSE(AITask::getItemDeliverPoint(ItemType::Bean_brown) == std::nullopt);
}

TEST_F(WorkerTaskTest, TheRegistryHoldsOneTagPerTypeAndIsEmptiedWhenTheLevelChanges) {
    Building first = MakeBuilding(BuildingType::Factory_1, {1, 0, 0}, {2, 0, 0});
    {
        // The capture lives only in this block, so it takes in the error from the refused building
        // and nothing from the steps after it.
        Log::Capture errors;
        MakeBuilding(BuildingType::Factory_1, {5, 0, 0}, {6, 0, 0});
        EXPECT_TRUE(errors.Contains("Factory_1 is already")) << "a second roaster is refused, not swapped in";
    }
    EXPECT_EQ(BuildingTag::Find(BuildingType::Factory_1), first.tag);

    // Destroyed at once and not at the end of the frame, because the next line registers the same
    // type straight away.
    GameObject::DestroyImmediate(first.tag->gameObject());
    Building replacement = MakeBuilding(BuildingType::Factory_1, {7, 0, 0}, {8, 0, 0});
    EXPECT_EQ(BuildingTag::Find(BuildingType::Factory_1), replacement.tag) << "a tag that is gone gives its place up";

    LevelLoad::OnSceneChange.Raise();
    // The registry itself is gone, not merely empty, and the look-up below still has to answer
    // with null.
    EXPECT_FALSE(BuildingTag::Buildings.has_value());
    EXPECT_EQ(BuildingTag::GetDeliverPoint(BuildingType::Factory_1), nullptr);
    Building next = MakeBuilding(BuildingType::Factory_2, {1, 0, 0}, {2, 0, 0});
    EXPECT_EQ(BuildingTag::Find(BuildingType::Factory_2), next.tag) << "the next scene builds a new registry";
    // The registry has been built twice by now. A second subscription would show here as a count
    // of 2.
    EXPECT_EQ(LevelLoad::OnSceneChange.Count(), 1u) << "the clearing is subscribed once";
}

}  // namespace
