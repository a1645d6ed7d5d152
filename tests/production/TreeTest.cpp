// Bean trees: coming alive with and without the pop, growing on free points, the registry
// of trees that offer beans, the shake and its single drop, and where fallen beans go.
#include <set>

#include "TreeFixtures.h"
#include "platform/physics/CapsuleCollider.h"

REGISTER_COMPONENT(TreeCarrier)
void TreeCarrier::Reflect(TypeBuilder<TreeCarrier>&) {}

namespace {

TEST_F(TreeTest, RestoredAsBoughtItShowsItselfAndHangsABeanOnEveryPointAtOnce) {
    Tree* tree = MakeTree();
    Frames(1);
    EXPECT_FALSE(tree->Graphics->ActiveSelf());  // dormant until its tile says otherwise
    EXPECT_EQ(Listed(tree), 0);

    tree->Activate(false);
    EXPECT_TRUE(tree->Graphics->ActiveSelf());
    EXPECT_TRUE(tree->Hasinitiated);
    ASSERT_EQ(Hanging(tree), 3);
    std::set<Transform*> used;
    for (const Ref<Item>& ref : tree->CurrentItems) {
        Item* item = ref.Get();
        ASSERT_NE(item, nullptr);
        used.insert(item->transform()->Parent());
        EXPECT_VEC_NEAR(item->transform()->LocalPosition(), Vec3::Zero());
        EXPECT_FALSE(item->Col->Enabled());  // it hangs still: nobody picks it, nothing pushes it
        EXPECT_TRUE(item->rb->isKinematic);
    }
    std::set<Transform*> points;
    for (const Ref<Transform>& p : tree->ItemPoints) points.insert(p.Get());
    EXPECT_EQ(used, points);
    EXPECT_TRUE(tree->Spawner->FreePoints.empty());
    EXPECT_EQ(Listed(tree), 1);
    EXPECT_FALSE(tree->Anim->IsPlaying());

    // Each tree scrolls a noise of its own.
    ASSERT_NE(tree->TreeMat.Get(), nullptr);
    EXPECT_EQ(tree->TreeMat.Get(), tree->Renderer->material());
    EXPECT_NE(tree->TreeMat.Get(), crownLook);

    // A tile that brings it to life again changes nothing.
    tree->Activate(false);
    tree->Activate(true);
    EXPECT_EQ(Hanging(tree), 3);
    EXPECT_EQ(Listed(tree), 1);
    EXPECT_FALSE(tree->Anim->IsPlaying());
}

TEST_F(TreeTest, JustBoughtItPopsFirstAndItsBeansComeWhenThePopHasPlayed) {
    Tree* tree = MakeTree();
    TreeCarrier* worker = MakeCarrier({3, 0, 0});
    Frames(1);
    tree->Activate(true);
    EXPECT_TRUE(tree->Graphics->ActiveSelf());
    EXPECT_TRUE(tree->Anim->IsPlaying("Tree_Pop"));
    EXPECT_EQ(Hanging(tree), 0);
    EXPECT_FALSE(tree->Hasinitiated);
    EXPECT_EQ(Listed(tree), 1);  // listed from the moment it comes alive

    // Its volume is live already: a strike now must neither shake it nor drop anything.
    tree->Drop(worker, 2);
    EXPECT_FALSE(tree->IsShaking());

    Frames(28);
    EXPECT_EQ(Hanging(tree), 0);
    Frames(3);  // "Tree_Pop" ends at 0.5 s with its SpawnItems event
    EXPECT_EQ(Hanging(tree), 3);
    EXPECT_TRUE(tree->Hasinitiated);

    // The beans come once: the pop played again, or SpawnItems called again, grows nothing
    // on the point a drop has just freed (that is the growth's job, SpawnRate later).
    tree->Drop(worker, 1);
    FinishShake(tree);
    ASSERT_EQ(Hanging(tree), 2);
    tree->SpawnItems();
    tree->Anim->Play("Tree_Pop");
    Frames(32);
    EXPECT_EQ(Hanging(tree), 2);
    EXPECT_EQ(tree->Spawner->FreePoints.size(), 1u);
}

TEST_F(TreeTest, EmptiedRightAfterAGrowthItRegrowsOneBeanEverySpawnRateAndListsItselfAtTwo) {
    Floor();
    Tree* tree = MakeTree();  // 3 points, SpawnRate 3
    Frames(1);
    tree->Activate(false);
    // The first growth finds every point taken; its wait starts over from then.
    int frame = 0;
    while (tree->PreSpawnTime == 0 && frame < 400) {
        Frames(1);
        ++frame;
    }
    ASSERT_GT(tree->PreSpawnTime, 0);
    tree->DropFruit(3);
    ASSERT_EQ(Hanging(tree), 0);
    EXPECT_EQ(Listed(tree), 0);

    struct Change {
        int frame, hanging, listed;
    };
    std::vector<Change> changes;
    int last = 0;
    for (int f = 1; f <= 60 * 15; ++f) {
        Frames(1);
        if (Hanging(tree) != last) {
            changes.push_back({f, Hanging(tree), Listed(tree)});
            last = Hanging(tree);
        }
    }
    // One bean per 3 s (180 frames at 60 fps), never two at once; listed once it holds 2,
    // and only once however many grow after that; nothing once every point is taken.
    ASSERT_EQ(changes.size(), 3u);
    const Change expected[] = {{180, 1, 0}, {360, 2, 1}, {540, 3, 1}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(changes[i].frame, expected[i].frame, 1) << "growth " << i;
        EXPECT_EQ(changes[i].hanging, expected[i].hanging) << "growth " << i;
        EXPECT_EQ(changes[i].listed, expected[i].listed) << "growth " << i;
    }
}

TEST_F(TreeTest, TheRegistryDrawsAmongLiveTreesAndIsEmptiedWhenTheLevelChanges) {
    EXPECT_EQ(Tree::GetFruitTree(), nullptr);
    Tree* a = MakeTree({"A", {0, 0, 0}});
    Tree* b = MakeTree({"B", {6, 0, 0}});
    Frames(1);
    a->Activate(false);
    b->Activate(false);
    std::set<Tree*> drawn;
    for (int i = 0; i < 40; ++i) drawn.insert(Tree::GetFruitTree());
    EXPECT_EQ(drawn, (std::set<Tree*>{a, b}));

    // A tree that is gone is never handed out.
    GameObject::DestroyImmediate(b->gameObject());
    for (int i = 0; i < 20; ++i) EXPECT_EQ(Tree::GetFruitTree(), a);

    // The list does not outlive the level, and trees of the next one list themselves again.
    SceneManager::SetLoader([](int) { return true; });
    LevelLoad::LoadNextLevel();
    EXPECT_TRUE(Tree::FruitTrees.empty());
    Frames(1);  // the next level's scene loads at the end of the frame
    Tree* c = MakeTree({"C", {0, 0, 6}});
    Frames(1);
    c->Activate(false);
    EXPECT_EQ(Tree::GetFruitTree(), c);
    LevelLoad::LoadNextLevel();
    EXPECT_TRUE(Tree::FruitTrees.empty());
    LevelLoad::CurrentLevel = 0;
}

TEST_F(TreeTest, AShakeScrollsTheCrownsOwnMaskDownAndDropsOncePartWay) {
    Floor();
    Tree* tree = MakeTree();  // from 0.6 down to -0.6 at 2.4 a second: the drop below -0.42
    TreeCarrier* worker = MakeCarrier({4, 0, 0});
    Frames(1);
    tree->Activate(false);

    tree->Drop(worker, 2);
    EXPECT_TRUE(tree->IsShaking());
    EXPECT_TRUE(tree->Anim->IsPlaying("Tree_Shake"));
    EXPECT_EQ(tree->CurrentCarrier.Get(), worker);
    std::vector<float> offsets{tree->TreeMat->GetTextureOffset("_MaskTexture").y};
    std::vector<int> hanging{Hanging(tree)};
    bool burst = false;
    for (int f = 0; f < 60 && tree->IsShaking(); ++f) {
        if (f == 5) tree->Drop(worker, 2);  // struck again mid-shake: ignored
        Frames(1);
        offsets.push_back(tree->TreeMat->GetTextureOffset("_MaskTexture").y);
        hanging.push_back(Hanging(tree));
        burst = burst || tree->TreeHitps->IsPlaying();
    }
    EXPECT_FALSE(tree->IsShaking());
    // The last step runs when the scroll has passed the end; the routine is over at once.
    offsets.pop_back();
    hanging.pop_back();
    ASSERT_GE(offsets.size(), 2u);
    EXPECT_NEAR(offsets.front(), 0.6f - 2.4f * kDt, 1e-4f);
    for (size_t i = 1; i < offsets.size(); ++i) EXPECT_NEAR(offsets[i], offsets[i - 1] - 2.4f * kDt, 1e-4f);
    EXPECT_LE(offsets.back(), -0.6f);
    EXPECT_GT(offsets[offsets.size() - 2], -0.6f);
    // The beans fall in the step whose offset first passes 0.7 * y, and in no other.
    size_t crossing = 0;
    while (offsets[crossing] >= 0.7f * -0.6f) ++crossing;
    for (size_t i = 0; i < hanging.size(); ++i) EXPECT_EQ(hanging[i], i < crossing ? 3 : 1) << "step " << i;
    EXPECT_TRUE(burst);
    // Only the tree's own copy scrolled.
    EXPECT_FALSE(crownLook->HasTextureOffset("_MaskTexture"));

    // Once it is over the tree can be struck again; a bare tree shakes and drops nothing.
    tree->Drop(worker, 2);
    FinishShake(tree);
    EXPECT_EQ(Hanging(tree), 0);
    tree->Drop(worker, 2);
    EXPECT_TRUE(tree->IsShaking());
    FinishShake(tree);
    EXPECT_EQ(Hanging(tree), 0);
}

TEST_F(TreeTest, ADropTakesTheOldestBeansAndNeverMoreThanHang) {
    struct Case {
        int points, dropCount, left;
    } cases[] = {{3, 2, 1}, {3, 3, 0}, {3, 5, 0}, {4, 1, 3}, {4, 2, 2}};
    float x = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("points " + std::to_string(c.points) + ", DropCount " + std::to_string(c.dropCount));
        TreeShape shape;
        shape.name = "Tree" + std::to_string(int(x));
        shape.position = {x += 10, 0, 0};
        shape.points = c.points;
        Tree* tree = MakeTree(shape);
        Frames(1);
        tree->Activate(false);
        const std::vector<Ref<Item>> before = tree->CurrentItems;
        tree->DropFruit(c.dropCount);
        ASSERT_EQ(Hanging(tree), c.left);
        const size_t fallen = before.size() - size_t(c.left);
        for (size_t i = 0; i < before.size(); ++i) {
            const bool hangs = i >= fallen;
            EXPECT_EQ(before[i]->transform()->Parent() != nullptr, hangs) << "bean " << i;
            if (hangs) {
                EXPECT_EQ(tree->CurrentItems[i - fallen], before[i]) << "bean " << i;
            }
        }
        EXPECT_EQ(tree->Spawner->FreePoints.size(), fallen);
        EXPECT_EQ(Listed(tree), c.left >= Tree::MinFruitCount ? 1 : 0);
    }
}

TEST_F(TreeTest, FallenBeansFlyToTheHitterAfterAMomentOrWaitOnTheGroundWhenItIsFull) {
    Floor();
    Tree* tree = MakeTree();
    TreeCarrier* worker = MakeCarrier({3, 0, 0}, 1);  // room for one bean
    Frames(1);
    tree->Activate(false);
    tree->CurrentCarrier = worker;
    std::vector<Item*> beans;
    std::vector<Vec3> where;
    for (const Ref<Item>& b : tree->CurrentItems) {
        beans.push_back(b.Get());
        where.push_back(b->transform()->Position());
    }

    tree->DropFruit(3);
    const Vec3 trunk = tree->transform()->Position();
    for (size_t i = 0; i < beans.size(); ++i) {
        SCOPED_TRACE("bean " + std::to_string(i));
        EXPECT_EQ(beans[i]->transform()->Parent(), nullptr);
        EXPECT_VEC_NEAR(beans[i]->transform()->Position(), where[i]);
        EXPECT_TRUE(beans[i]->Col->Enabled());
        EXPECT_FALSE(beans[i]->rb->isKinematic);
        // Thrown at 6 m/s along the half-way line between straight up and away from the trunk.
        const Vec3 away = (where[i] - trunk).Normalized();
        EXPECT_VEC_NEAR(beans[i]->rb->velocity(), (away + Vec3::Up()).Normalized() * 6.0f);
    }
    EXPECT_EQ(tree->Spawner->FreePoints.size(), 3u);
    // Fallen beans are loose: the tree moving (its shake clip, say) leaves them be.
    tree->transform()->SetPosition({0, 0, 10});
    for (size_t i = 0; i < beans.size(); ++i) EXPECT_VEC_NEAR(beans[i]->transform()->Position(), where[i]);

    Frames(20);
    EXPECT_TRUE(worker->CarriedItems[ItemCarryType::Back].empty());
    Frames(10);  // 0.4 s after the drop each bean is offered to the hitter
    ASSERT_EQ(worker->CarriedItems[ItemCarryType::Back].size(), 1u);
    Frames(120);
    EXPECT_EQ(worker->ItemCount(ItemType::Bean_red), 1);
    int hovering = 0;
    for (Item* b : beans) {
        if (b->transform()->Parent() != nullptr) continue;  // the one on the worker's back
        ++hovering;
        EXPECT_TRUE(b->HoverObject->ActiveSelf());
        EXPECT_LT(b->transform()->Position().y, 0.5f);
        EXPECT_TRUE(b->rb->isKinematic);
    }
    EXPECT_EQ(hovering, 2);
}

// A full hitter leaves what it cannot take on the ground. Once MaxLying fallen beans lie
// there untaken the tree grows no more (a shop of full carriers would gather beans on its
// floor without end); one taken, and it grows again.
TEST_F(TreeTest, WhileMaxLyingFallenBeansLieUntakenItGrowsNoNewOnes) {
    Floor();
    Tree* tree = MakeTree();
    tree->MaxLying = 2;
    TreeCarrier* full = MakeCarrier({3, 0, 0}, 1);  // room for one bean
    Frames(1);
    tree->Activate(false);
    ASSERT_EQ(Hanging(tree), 3);
    tree->CurrentCarrier = full;
    tree->DropFruit(3);
    Frames(60);
    ASSERT_EQ(full->ItemCount(ItemType::Bean_red), 1);
    EXPECT_EQ(tree->LyingCount(), 2);
    Frames(int(4 * tree->SpawnRate / kDt));
    EXPECT_EQ(Hanging(tree), 0) << "it grew with two fallen beans lying untaken";

    Item* lying = nullptr;
    for (Item* b : World::FindObjectsOfType<Item>())
        if (!b->transform()->Parent() && b->gameObject()->ActiveSelf()) lying = b;
    ASSERT_NE(lying, nullptr);
    TreeCarrier* other = MakeCarrier({-3, 0, 0}, 10);
    ASSERT_TRUE(other->PickItem(lying));
    EXPECT_EQ(tree->LyingCount(), 1);
    Frames(int(1.5f * tree->SpawnRate / kDt) + 2);
    EXPECT_EQ(Hanging(tree), 1) << "one taken: it grows again, one bean a period";
}

// The player, as little of it as a tree needs: a carrier with a back stack and a body.
PlayerController* MakePlayer(Vec3 at) {
    GameObject* root = GameObject::Create("Player");
    root->SetActive(false);
    root->SetTag("Player");
    root->transform()->SetPosition(at);
    root->AddComponent<Rigidbody>()->isKinematic = true;
    root->AddComponent<CapsuleCollider>();
    auto* back = GameObject::Create("Back", root->transform())->AddComponent<CarryData_Column>();
    back->CarryType = ItemCarryType::Back;
    back->ColumnCount = 3;
    back->CapacityLevels = {6};
    auto* hand = GameObject::Create("Hand", root->transform())->AddComponent<CarryData_Line>();
    hand->CarryType = ItemCarryType::Hand;
    hand->ColumnMax = 4;
    hand->CapacityLevels = {4};
    auto* player = root->AddComponent<PlayerController>();
    player->RawCarryDatas = {back, hand};
    player->PlayerSpeeds = {5};
    root->SetActive(true);
    return player;
}

TEST_F(TreeTest, TheSpaceKeyShakesEveryLiveTreeForThePlayerTwoBeansAtATime) {
    auto script = std::make_shared<ScriptedInput>();
    Input::SetBackend(script);
    auto frames = [](int n) {
        for (int i = 0; i < n; ++i) {
            Input::BeginFrame();  // as the engine's input hook does
            Frames(1);
        }
    };
    Floor();
    PlayerController* player = MakePlayer({3, 0, 0});
    TreeShape four;
    four.points = 4;
    Tree* tree = MakeTree(four);
    TreeShape other = four;
    other.name = "Dormant";
    other.position = {-6, 0, 0};
    Tree* dormant = MakeTree(other);
    frames(1);
    tree->Activate(false);

    script->KeyPress(Key::Space);
    frames(1);
    EXPECT_TRUE(tree->IsShaking());
    EXPECT_EQ(tree->CurrentCarrier.Get(), player);
    EXPECT_FALSE(dormant->IsShaking());
    script->KeyPress(Key::Space, 3);  // while it shakes: nothing
    frames(40);
    EXPECT_EQ(Hanging(tree), 2);
    frames(30);
    EXPECT_EQ(player->ItemCount(ItemType::Bean_red), 2);
    EXPECT_EQ(Hanging(dormant), 0);
}

}  // namespace
