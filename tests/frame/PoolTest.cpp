// Pools: growth, hand-out order, parking, stale entries after a scene load, preloading.
#include "frame/AssetPreload.h"
#include "frame/Pool.h"
#include "platform/core/Log.h"
#include "platform/data/Levels.h"
#include "platform/data/Reflection.h"
#include "support/EngineTest.h"

namespace {

// Poolable component that counts its ObjectInitiated calls, so a test can tell that a copy which
// was handed out had been initiated exactly once.
class Counted : public PooledBehaviour {
    COFFEE_COMPONENT(Counted, PooledBehaviour)
    int initiated = 0;
    void ObjectInitiated() override { ++initiated; }
};
REGISTER_COMPONENT(Counted)
void Counted::Reflect(TypeBuilder<Counted>&) {}

class PoolTest : public EngineTest {
protected:
    GameObject* tmplObject = nullptr;
    Counted* tmpl = nullptr;
    // The base fixture comes up first, then InitPool empties the pool registry so that no pool of
    // an earlier test is found. The template is created detached, outside the world, so this
    // fixture has to destroy it itself.
    void SetUp() override {
        EngineTest::SetUp();
        Pool::InitPool();
        tmplObject = GameObject::CreateDetached("Bean");
        tmpl = tmplObject->AddComponent<Counted>();
    }
    // Same order as the setup, with the template last: the engine goes down, the registry is
    // emptied, and only then is the object destroyed that the pools were looked up by.
    void TearDown() override {
        EngineTest::TearDown();
        Pool::InitPool();
        GameObject::DestroyImmediate(tmplObject);
    }
    // Not a pure lookup: GetPool makes the pool when the template has none yet, which the scene
    // load test relies on for its first pool.
    Pool* PoolOf() { return Pool::GetPool(tmpl); }
};

TEST_F(PoolTest, FreshPoolGrowsByItsInitialSizeEachTimeItRunsDry) {
    // Neither copy is given back, so the second Get finds the queue empty and the pool has to grow
    // again.
    Counted* a = tmpl->Get<Counted>(true);
    Counted* b = tmpl->Get<Counted>(true);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    // Each growth of one names its copy with index 0.
    EXPECT_EQ(a->Name(), "Bean 0");
    EXPECT_EQ(b->Name(), "Bean 0");
    EXPECT_EQ(a->initiated, 1);
    EXPECT_TRUE(a->gameObject()->ActiveInHierarchy());
    EXPECT_NE(World::Find("Pool-Bean"), nullptr);

    // The new size matters only to a pool made afterwards, hence the InitPool that follows. One
    // growth then makes three copies, one is handed out and two stay queued. Passing false to Get
    // leaves the copy inactive.
    tmpl->initialPoolSize = 3;
    Pool::InitPool();
    Counted* c = tmpl->Get<Counted>(false);
    EXPECT_EQ(c->Name(), "Bean 0");
    EXPECT_FALSE(c->gameObject()->ActiveSelf());
    EXPECT_EQ(PoolOf()->objects.size(), 2u);
}

TEST_F(PoolTest, DisabledCopiesReturnAndAreParkedUnlessHandedOutAgain) {
    GameObject* holder = GameObject::Create("Holder");
    Counted* a = tmpl->Get<Counted>(holder->transform(), true);
    // Parking is settled in a later frame, so one has to pass before the parent says anything.
    Frames(1);
    EXPECT_EQ(a->transform()->Parent(), holder->transform());

    a->gameObject()->SetActive(false);  // back to the queue
    Counted* again = tmpl->Get<Counted>(holder->transform(), Vec3(1, 2, 3), Quat::Identity(), true);
    EXPECT_EQ(again, a);  // the oldest available copy
    Frames(1);
    EXPECT_EQ(a->transform()->Parent(), holder->transform());  // reused in the same frame: not parked
    EXPECT_EQ(a->transform()->LocalPosition(), Vec3(1, 2, 3));

    // This time nobody asks for the copy before the frame ends, so it moves under the pool's own
    // object.
    a->gameObject()->SetActive(false);
    Frames(1);
    EXPECT_EQ(a->transform()->Parent(), PoolOf()->transform());
}

TEST_F(PoolTest, StaleEntryAfterASceneLoadIsDroppedAndRebuilt) {
    // A stub loader that reports success, so the scene change needs no level files.
    SceneManager::SetLoader([](int) { return true; });
    Pool* first = PoolOf();
    // The reference turns false once the pool is destroyed, which the raw pointer could not show.
    Ref<Pool> firstRef(first);
    tmpl->Get<Counted>(true);
    SceneManager::LoadScene(1);
    Frames(1);
    EXPECT_FALSE(firstRef);
    EXPECT_EQ(Pool::pools().size(), 1u);  // the stale entry is still there until looked up
    // This lookup meets the dead entry, drops it and builds a new pool object, which is why
    // "Pool-Bean" can be found again.
    Counted* fresh = tmpl->Get<Counted>(true);
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(World::Find("Pool-Bean"), nullptr);
    EXPECT_NE(PoolOf(), nullptr);
}

TEST_F(PoolTest, WarmupOnlyForANewPool) {
    Pool* p = Pool::GetPool(tmpl, 10);
    EXPECT_EQ(p->objects.size(), 10u);
    tmpl->Get<Counted>(true);
    // The pool exists already, so the warm-up count is ignored: 10 copies less the one handed out
    // leaves 9, not a refill to 10.
    EXPECT_EQ(Pool::GetPool(tmpl, 10), p);
    EXPECT_EQ(p->objects.size(), 9u);
}

TEST_F(PoolTest, WrongClassYieldsNothingAndAPreloadMakesThePool) {
    // The template carries a Counted and no Other, so there is no component of the requested class
    // to hand out.
    struct Other : PooledBehaviour {};
    EXPECT_EQ(tmpl->Get<Other>(true), nullptr);

    Pool::InitPool();
    GameObject* pre = GameObject::CreateDetached("Preload");
    pre->AddComponent<AssetPreload>()->PreloadTargets = {Ref<PooledBehaviour>(tmpl)};
    World::Place(pre);
    // Placing the preloader makes no pool by itself; that happens in the frame that follows.
    EXPECT_TRUE(Pool::pools().empty());
    Frames(1);
    EXPECT_EQ(Pool::pools().size(), 1u);
}

TEST_F(PoolTest, CleanPoolRemovesOneTimeUsePoolsOnly) {
    GameObject* keepObject = GameObject::CreateDetached("Cup");
    Counted* keep = keepObject->AddComponent<Counted>();
    // The flag is set on the template, and only Bean has it, so Cup serves as the pool that must
    // survive.
    tmpl->OneTimeUse = true;
    tmpl->Get<Counted>(true);
    keep->Get<Counted>(true);
    Log::Capture log;
    Pool::CleanPool();
    Frames(1);
    EXPECT_TRUE(log.Contains("Cleaning : Bean"));
    EXPECT_EQ(Pool::pools().size(), 1u);
    EXPECT_EQ(World::Find("Pool-Bean"), nullptr);
    EXPECT_NE(World::Find("Pool-Cup"), nullptr);
    // The world is cleared before the Cup template is destroyed. TearDown knows only the Bean
    // template, so this one has to be released here.
    World::Clear();
    GameObject::DestroyImmediate(keepObject);
}

}  // namespace

#include "frame/ParticlePool.h"

namespace {
// Fixture for effects that come back by finishing. The template carries both the ParticlePool and
// the effect it plays, and its short duration lets a test wait for the end in a few frames.
class ParticlePoolTest : public EngineTest {
protected:
    GameObject* tmplObject = nullptr;
    ParticlePool* tmpl = nullptr;
    void SetUp() override {
        EngineTest::SetUp();
        Pool::InitPool();
        tmplObject = GameObject::CreateDetached("Burst");
        tmpl = tmplObject->AddComponent<ParticlePool>();
        tmpl->Particle = tmplObject->AddComponent<ParticleEffect>();
        tmpl->ParticleDuration = 0.5f;
    }
    void TearDown() override {
        EngineTest::TearDown();
        Pool::InitPool();
        GameObject::DestroyImmediate(tmplObject);
    }
};

TEST_F(ParticlePoolTest, FinishedCopyStaysActiveInPlaceAndIsReusedRelativeToItsParent) {
    GameObject* parent = GameObject::Create("Tree");
    parent->transform()->SetPosition({10, 0, 0});
    ParticlePool* a = tmpl->Play(Vec3(1, 0, 0), 2.0f, true);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->Particle->IsPlaying());
    EXPECT_EQ(a->transform()->LocalScale(), Vec3(2, 2, 2));
    // Attaching resets the local scale, so the 2 given to Play is gone afterwards.
    a->Attach(parent->transform());
    EXPECT_EQ(a->transform()->LocalScale(), Vec3::One());
    Frames(31);  // "Finish" after 0.5 s
    EXPECT_FALSE(a->Particle->IsPlaying());
    EXPECT_TRUE(a->gameObject()->ActiveSelf());
    EXPECT_EQ(a->transform()->Parent(), parent->transform());

    // The copy still hangs under the tree at x = 10, and the new position is taken relative to it:
    // (0, 1, 0) ends up at (10, 1, 0) in the world.
    ParticlePool* b = tmpl->Play(Vec3(0, 1, 0), 1.0f, false);
    EXPECT_EQ(b, a);  // the finished copy is the one handed out
    EXPECT_NEAR(b->transform()->Position().x, 10.0f, 1e-5f);
    EXPECT_NEAR(b->transform()->Position().y, 1.0f, 1e-5f);
    EXPECT_TRUE(b->Particle->IsPlaying());
    EXPECT_TRUE(tmpl->pool);  // cached on the template
}

// A copy goes back to the queue when its effect finishes, not when it is disabled as with other
// pooled objects. The first copy has not finished, so the second Play must get a different one.
TEST_F(ParticlePoolTest, DisablingACopyDoesNotHandItBack) {
    ParticlePool* a = tmpl->Play(Vec3::Zero(), 1.0f, false);
    a->gameObject()->SetActive(false);
    ParticlePool* b = tmpl->Play(Vec3::Zero(), 1.0f, false);
    EXPECT_NE(a, b);
}
}  // namespace
