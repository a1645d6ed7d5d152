// Item spawners: the grid's lowest free slot and its freed slots, OnFreeingUp, the saved
// count, hanging points picked at random, and the throw.
#include <cmath>
#include <set>

#include "StationFixtures.h"
#include "stations/ItemSpawner_PreDefined.h"
#include "stations/ItemSpawner_Throw.h"
#include "stations/ItemSpawner_grid.h"

namespace {

class GridSpawnerTest : public StationsTest {
protected:
    // Counts OnFreeingUp and what the spawner looked like when it was raised.
    class Listener : public Behaviour {
    public:
        ItemSpawner_grid* spawner = nullptr;
        std::vector<int> freeAtRaise;
        void Freed() { freeAtRaise.push_back(spawner->SpaceCount()); }
    };

    StationCarrier* taker = nullptr;
    void SetUp() override {
        StationsTest::SetUp();
        taker = MakeCarrier({-20, 0, 0});
    }

    // A factory output at (2, 0, 3): 4 slots on a 2 x 1 x 2 grid of 0.5, starting 1 to the right.
    ItemSpawner_grid* Output(const std::string& guid = kSpawnerGuid, bool initiate = true) {
        GameObject* go = GameObject::Create("Output");
        go->transform()->SetPosition({2, 0, 3});
        go->transform()->SetEulerAngles({0, 45, 0});  // the grid ignores the spawner's turn
        if (!guid.empty()) go->AddComponent<PersistentId>()->guid = guid;
        auto* s = go->AddComponent<ItemSpawner_grid>();
        s->TargetItem = cupTmpl;
        s->Cells = {2, 1, 2};
        s->Size = {0.5f, 0.5f, 0.5f};
        s->StartPoint = {1, 0, 0};
        s->DefaultMaxIndex = 4;
        if (initiate) s->Initiate();
        return s;
    }
    Listener* Listen(ItemSpawner_grid* s) {
        auto* l = GameObject::Create("Listener")->AddComponent<Listener>();
        l->spawner = s;
        s->OnFreeingUp.Add(l, &Listener::Freed);
        return l;
    }
    static std::vector<int> Free(const ItemSpawner_grid* s) { return s->FreeSpaces.value_or(std::vector<int>{}); }
};

TEST_F(GridSpawnerTest, EachItemTakesTheLowestFreeSlotBesideTheSpawner) {
    ItemSpawner_grid* s = Output();
    EXPECT_EQ(Free(s), (std::vector<int>{0, 1, 2, 3}));
    std::vector<Item*> cups;
    for (int i = 0; i < 3; ++i) cups.push_back(s->Spawn(false));
    for (int i = 0; i < 3; ++i) {
        Item* cup = cups[size_t(i)];
        ASSERT_NE(cup, nullptr);
        EXPECT_EQ(cup->OrderIndex, i);
        EXPECT_EQ(cup->transform()->Parent(), s->transform());
        EXPECT_VEC_NEAR(cup->transform()->Position(), Vec3(2, 0, 3) + s->GridSystem->GetPos(i));
        EXPECT_TRUE(cup->Col->Enabled());  // a carrier walking over it picks it up
        EXPECT_TRUE(cup->rb->isKinematic);
    }
    EXPECT_VEC_NEAR(cups[1]->transform()->Position(), Vec3(3.75f, 0, 2.75f));

    // Slots 0 and 2 taken, 1 freed after 3: the next item still takes slot 1.
    Listener* l = Listen(s);
    ASSERT_TRUE(taker->PickItem(cups[1]));
    EXPECT_EQ(Free(s), (std::vector<int>{3, 1}));
    Item* again = s->Spawn(false);
    EXPECT_EQ(again->OrderIndex, 1);
    EXPECT_EQ(Free(s), (std::vector<int>{3}));

    // The spawner was not full: picking slot 0 raises nothing and lists 0 last.
    ASSERT_TRUE(taker->PickItem(cups[0]));
    EXPECT_TRUE(l->freeAtRaise.empty());
    EXPECT_EQ(Free(s), (std::vector<int>{3, 0}));
    EXPECT_EQ(cups[0]->OnPick.Count(), 0u);  // the spawner let go of it
}

TEST_F(GridSpawnerTest, AFullSpawnerRaisesOnFreeingUpOnceBeforeTheSlotIsListed) {
    ItemSpawner_grid* s = Output();
    std::vector<Item*> cups;
    while (s->HasSpace()) cups.push_back(s->Spawn(false));
    ASSERT_EQ(cups.size(), 4u);
    Listener* l = Listen(s);
    Log::Capture log;
    EXPECT_EQ(s->Spawn(false), nullptr);  // owners test HasSpace; a slip is one error line
    EXPECT_EQ(log.Count("Spawn without a free slot"), 1);

    ASSERT_TRUE(taker->PickItem(cups[3]));
    EXPECT_EQ(l->freeAtRaise, (std::vector<int>{0}));
    EXPECT_EQ(Free(s), (std::vector<int>{3}));
    ASSERT_TRUE(taker->PickItem(cups[2]));
    EXPECT_EQ(l->freeAtRaise.size(), 1u);
}

TEST_F(GridSpawnerTest, RaisingTheSlotCountAddsTheNewSlotsLast) {
    ItemSpawner_grid* s = Output();
    s->Spawn(false);
    s->Spawn(false);
    s->SetMaxIndex(6);
    EXPECT_EQ(s->MaxIndex, 6);
    EXPECT_EQ(Free(s), (std::vector<int>{2, 3, 4, 5}));
    s->SetMaxIndex(5);  // lowering removes nothing
    EXPECT_EQ(Free(s), (std::vector<int>{2, 3, 4, 5}));

    // Before Initiate the slot list is made by SetMaxIndex, and Initiate keeps it.
    Log::Capture quiet;  // this one has no guid to save under
    ItemSpawner_grid* fresh = Output("", false);
    EXPECT_FALSE(fresh->HasSpace());
    fresh->SetMaxIndex(2);
    fresh->Initiate();
    EXPECT_EQ(Free(fresh), (std::vector<int>{0, 1}));
}

TEST_F(GridSpawnerTest, TheOccupiedCountIsSavedUnderItsOwnGuidAndRefilledFromSlotZero) {
    ItemSpawner_grid* s = Output();
    std::vector<Item*> cups;
    for (int i = 0; i < 4; ++i) cups.push_back(s->Spawn(false));
    taker->PickItem(cups[0]);
    taker->PickItem(cups[2]);
    s->Initiate();  // owners may initiate again; saving still writes once
    EXPECT_EQ(LevelLoad::OnSaveData.Count(), 1u);
    LevelLoad::OnSaveData.Raise();
    EXPECT_EQ(Prefs::All(), (std::vector<std::pair<std::string, int>>{{kSpawnerGuid, 2}}));

    // A new run: the two items come back in slots 0 and 1, whatever they held before.
    World::Clear();
    Pool::InitPool();
    LevelLoad::OnSaveData.Clear();
    ItemSpawner_grid* restored = Output(kSpawnerGuid, false);
    restored->SetMaxIndex(3);  // the owner's level, set first
    restored->Initiate();
    std::vector<int> slots;
    for (Transform* child : restored->transform()->Children())
        if (Item* item = child->gameObject()->GetComponent<Item>()) slots.push_back(item->OrderIndex);
    EXPECT_EQ(slots, (std::vector<int>{0, 1}));
    EXPECT_EQ(Free(restored), (std::vector<int>{2}));
}

TEST_F(GridSpawnerTest, WithoutAGuidItSaysSoAndRestoresNothing) {
    Log::Capture log;
    ItemSpawner_grid* s = Output("");
    EXPECT_EQ(log.Count("no guid on its object"), 1);
    EXPECT_EQ(s->SpaceCount(), 4);
    s->Spawn(false);
    LevelLoad::OnSaveData.Raise();
    EXPECT_TRUE(Prefs::All().empty());
}

TEST_F(GridSpawnerTest, ACarrierWalkingOverTheSlotsPicksTheItemsAndFreesTheSlots) {
    ItemSpawner_grid* s = Output();
    for (int i = 0; i < 4; ++i) s->Spawn(false);
    Listener* l = Listen(s);
    auto* reach = taker->gameObject()->AddComponent<SphereCollider>();
    reach->isTrigger = true;
    reach->radius = 1.5f;
    Frames(2);
    taker->transform()->SetPosition({3.5f, 0, 2.5f});
    Frames(3);
    EXPECT_EQ(taker->CarriedItems[ItemCarryType::Hand].size(), 4u);
    EXPECT_EQ(s->SpaceCount(), 4);
    EXPECT_EQ(l->freeAtRaise.size(), 1u);  // only the first pick found it full
}

// ---- hanging points and throws ----------------------------------------------------------

class PointSpawnerTest : public StationsTest {
protected:
    ItemSpawner_PreDefined* tree = nullptr;
    std::vector<Ref<Transform>> points;
    void SetUp() override {
        StationsTest::SetUp();
        GameObject* go = GameObject::Create("Tree");
        go->transform()->SetPosition({4, 0, 0});
        tree = go->AddComponent<ItemSpawner_PreDefined>();
        tree->TargetItem = beanTmpl;
        for (int i = 0; i < 3; ++i) {
            GameObject* p = GameObject::Create("Point" + std::to_string(i), go->transform());
            p->transform()->SetLocalPosition({0, 2, float(i)});
            p->transform()->SetLocalEulerAngles({0, 30, 0});
            points.push_back(p->transform());
        }
        tree->SetPoints(points);
    }
    int PointOf(const Item* item) const {
        for (size_t i = 0; i < points.size(); ++i)
            if (item->transform()->Parent() == points[i].Get()) return int(i);
        return -1;
    }
};

TEST_F(PointSpawnerTest, EachItemHangsOnAFreePointUntilThePointIsGivenBack) {
    std::set<int> used;
    for (int i = 0; i < 3; ++i) {
        Item* bean = tree->Spawn(false);
        ASSERT_NE(bean, nullptr);
        used.insert(PointOf(bean));
        EXPECT_VEC_NEAR(bean->transform()->LocalPosition(), Vec3::Zero());
        EXPECT_EQ(bean->transform()->LocalRotation(), Quat::Identity());
    }
    EXPECT_EQ(used, (std::set<int>{0, 1, 2}));
    EXPECT_FALSE(tree->HasSpace());
    Log::Capture log;
    EXPECT_EQ(tree->Spawn(false), nullptr);
    EXPECT_TRUE(log.Lines().empty());  // no free point is an ordinary answer

    tree->AddPoint(points[1].Get());
    Item* regrown = tree->Spawn(true);
    ASSERT_NE(regrown, nullptr);
    EXPECT_EQ(PointOf(regrown), 1);
}

TEST_F(PointSpawnerTest, ThePointIsDrawnAtRandom) {
    std::set<int> first;
    for (int round = 0; round < 30; ++round) {
        tree->SetPoints(points);
        Item* bean = tree->Spawn(false);
        first.insert(PointOf(bean));
        bean->gameObject()->SetActive(false);
    }
    EXPECT_EQ(first, (std::set<int>{0, 1, 2}));
}

class ThrowSpawnerTest : public StationsTest {};

TEST_F(ThrowSpawnerTest, ItemsLeaveAlongForwardTiltedUpwardsAtTheGivenSpeed) {
    struct Case {
        float angle;
        Vec3 velocity;  // spawner turned to face +x, Force 5
    } cases[] = {{0, {5, 0, 0}}, {30, {5 * std::sqrt(3.0f) / 2, 2.5f, 0}}, {90, {0, 5, 0}}};
    GameObject* go = GameObject::Create("Chute");
    go->transform()->SetPosition({1, 2, 3});
    go->transform()->SetEulerAngles({0, 90, 0});
    auto* chute = go->AddComponent<ItemSpawner_Throw>();
    chute->TargetItem = beanTmpl;
    chute->Force = 5;
    EXPECT_TRUE(chute->HasSpace());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        chute->Angle = c.angle;
        Item* bean = chute->Spawn(false);
        ASSERT_NE(bean, nullptr);
        EXPECT_VEC_NEAR(bean->transform()->Position(), Vec3(1, 2, 3));
        EXPECT_FALSE(bean->rb->isKinematic);
        EXPECT_TRUE(bean->Col->Enabled());
        EXPECT_VEC_NEAR(bean->rb->velocity(), c.velocity);
    }
}

// Thrown beans lie on the floor until taken: a thrower with MaxLying of them lying is full,
// so its machine holds up rather than covering the floor, and says so when one is taken.
TEST_F(ThrowSpawnerTest, IsFullWhileMaxLyingOfItsItemsLieUntakenAndSaysWhenOneIsTaken) {
    StationCarrier* taker = MakeCarrier({-20, 0, 0});
    auto* chute = GameObject::Create("Chute")->AddComponent<ItemSpawner_Throw>();
    chute->TargetItem = beanTmpl;
    chute->Force = 1;
    chute->MaxLying = 3;
    int freed = 0;
    struct Listener : Behaviour {
        int* count = nullptr;
        void Freed() { ++*count; }
    };
    auto* l = GameObject::Create("Listener")->AddComponent<Listener>();
    l->count = &freed;
    chute->OnFreeingUp.Add(l, &Listener::Freed);

    std::vector<Item*> beans;
    while (chute->HasSpace() && beans.size() < 10) beans.push_back(chute->Spawn(false));
    ASSERT_EQ(beans.size(), 3u);
    EXPECT_EQ(chute->LyingCount(), 3);

    ASSERT_TRUE(taker->PickItem(beans[0]));
    EXPECT_EQ(freed, 1);
    EXPECT_TRUE(chute->HasSpace());
    EXPECT_EQ(beans[0]->OnPick.Count(), 0u);  // the spawner let go of it
    beans.push_back(chute->Spawn(false));
    EXPECT_FALSE(chute->HasSpace());

    // One put back in its pool unpicked (a level reset, say) no longer lies there; drawn
    // again from the pool and thrown, it counts once.
    beans[1]->gameObject()->SetActive(false);
    EXPECT_EQ(chute->LyingCount(), 2);
    EXPECT_TRUE(chute->HasSpace());
    Item* again = chute->Spawn(false);
    EXPECT_EQ(chute->LyingCount(), 3);
    ASSERT_TRUE(taker->PickItem(again));
    EXPECT_EQ(freed, 2);
    EXPECT_EQ(chute->LyingCount(), 2);
}

TEST_F(ThrowSpawnerTest, ASpawnerWithoutATemplateSaysSo) {
    auto* chute = GameObject::Create("Chute")->AddComponent<ItemSpawner_Throw>();
    Log::Capture log;
    EXPECT_EQ(chute->Spawn(false), nullptr);
    EXPECT_EQ(log.Count("no TargetItem"), 1);
}

}  // namespace
