// Factories: the work cycle (one input per output, SpawnRates seconds, no start while the
// output is full, a running cycle completes), the hold-up with its warning, levels and the
// replay of saved upgrade steps, the animation's pace, and being bought or restored.
#include "FactoryFixtures.h"
#include "platform/anim/AnimationClip.h"
#include "platform/anim/ClipPlayer.h"
#include "platform/render/ParticleEffect.h"
#include "tutorial/StartResource.h"

namespace {

TEST_F(FactoryTest, EachProductCostsOneInputAndTheLevelsWorkTime) {
    MakeFactory();  // 4 s at level 0, 3 s at level 1
    SavedBeans(5);
    factory->Unlock(true);
    Frames(1);  // the intake restores its beans; the first cycle takes one at once
    EXPECT_EQ(intake->StackSize(), 4);
    EXPECT_TRUE(factory->HasUsedMaterial);
    Frames(238);
    EXPECT_EQ(Cups(), 0);
    Frames(1);  // 240 frames: 4 s
    EXPECT_EQ(Cups(), 1);
    EXPECT_EQ(intake->StackSize(), 4);
    Frames(1);  // the next cycle begins on the next frame with the next bean
    EXPECT_EQ(intake->StackSize(), 3);

    // Upgraded half way through a cycle: the running cycle completes on the new work time.
    Frames(119);
    factory->Upgrade(true);
    EXPECT_EQ(factory->CurrentLevel, 1);
    Frames(59);
    EXPECT_EQ(Cups(), 1);
    Frames(1);
    EXPECT_EQ(Cups(), 2);
    Frames(1);
    EXPECT_EQ(intake->StackSize(), 2);
    Frames(179);
    EXPECT_EQ(Cups(), 3);
}

TEST_F(FactoryTest, AFullOutputStartsNoCycleAndTakingAProductStartsTheNext) {
    FactoryPlan plan;
    plan.storageMax = {2, 4};
    MakeFactory(plan);
    SavedBeans(5);
    factory->Unlock(true);
    Frames(480);
    ASSERT_EQ(Cups(), 2);
    Frames(300);
    EXPECT_EQ(Cups(), 2);
    EXPECT_EQ(intake->StackSize(), 3);  // no bean taken for a cup with nowhere to go
    EXPECT_FALSE(factory->HasUsedMaterial);
    EXPECT_FALSE(factory->IsHeldUp());  // full in play is plain waiting, not a hold-up

    TakeCup();
    Frames(1);
    EXPECT_EQ(intake->StackSize(), 2);
    Frames(239);
    EXPECT_EQ(Cups(), 2);
}

TEST_F(FactoryTest, AnEmptyIntakeLeavesItIdleAndABeanDeliveredLaterStartsACycle) {
    MakeFactory();
    factory->Unlock(true);
    Frames(300);
    EXPECT_EQ(Cups(), 0);
    EXPECT_FALSE(factory->HasUsedMaterial);
    EXPECT_EQ(factory->SpawnTimer, 0);

    intake->PutItem(beanTmpl->Create(nullptr, {0, 2, 0}));
    Frames(1);
    EXPECT_TRUE(factory->HasUsedMaterial);
    EXPECT_EQ(intake->StackSize(), 0);
    Frames(239);
    EXPECT_EQ(Cups(), 1);
}

TEST_F(FactoryTest, AMachineThatNeedsNoInputWorksOnNothing) {
    FactoryPlan plan;
    plan.needsResource = false;
    MakeFactory(plan);
    SavedBeans(2);
    factory->Unlock(true);
    Frames(480);
    EXPECT_EQ(Cups(), 2);
    EXPECT_EQ(intake->StackSize(), 2);
}

// ---- held up ---------------------------------------------------------------------------

TEST_F(FactoryTest, RestoredWithAFullOutputItWarnsStandsStillAndResumesAtItsOwnPace) {
    FactoryPlan plan;
    plan.rates = {4, 2};
    SavedStep(0);  // level 1: 4 output slots, twice the pace
    SavedCups(4);
    MakeFactory(plan);
    SavedBeans(3);
    factory->Unlock(true);
    EXPECT_EQ(factory->CurrentLevel, 1);
    EXPECT_EQ(Cups(), 4);
    EXPECT_TRUE(factory->IsHeldUp());
    EXPECT_TRUE(warning->ActiveSelf());
    EXPECT_EQ(factory->Anim->speed, 0);
    Frames(300);
    EXPECT_EQ(intake->StackSize(), 3);

    TakeCup();
    EXPECT_FALSE(factory->IsHeldUp());
    EXPECT_FALSE(warning->ActiveSelf());
    EXPECT_FLOAT_EQ(factory->Anim->speed, 2.0f);  // level 1's pace, not a plain 1
    EXPECT_EQ(output->OnFreeingUp.Count(), 0u);
    Frames(1);
    EXPECT_EQ(intake->StackSize(), 2);
    Frames(119);
    EXPECT_EQ(Cups(), 4);
}

TEST_F(FactoryTest, AHeldUpFactoryGivenMoreRoomByALevelResumes) {
    SavedCups(3);
    MakeFactory();  // 3 slots at level 0, 4 at level 1
    SavedBeans(2);
    factory->Unlock(true);
    ASSERT_TRUE(factory->IsHeldUp());

    factory->Upgrade(true);
    EXPECT_FALSE(factory->IsHeldUp());
    EXPECT_FALSE(warning->ActiveSelf());
    EXPECT_EQ(output->OnFreeingUp.Count(), 0u);
    Frames(180);
    EXPECT_EQ(Cups(), 4);
}

// ---- levels ----------------------------------------------------------------------------

TEST_F(FactoryTest, TheSavedUpgradeStepsReplayWhenTheFactoryIsRestored) {
    FactoryPlan plan;
    plan.rates = {4, 2, 1};
    plan.containerMax = {12, 18, 24};
    plan.storageMax = {3, 4, 6};
    plan.levelCap = 2;
    plan.costs = {{{{ItemType::Bean_red, 2}}}, {{{ItemType::Bean_red, 3}}}};
    struct Case {
        std::vector<int> savedSteps;
        int level;
        bool areaShown;
        float pace;
    };
    const Case cases[] = {{{}, 0, true, 1}, {{0}, 1, true, 2}, {{0, 1}, 2, false, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE("steps saved: " + std::to_string(c.savedSteps.size()));
        Prefs::DeleteAll();
        for (int step : c.savedSteps) SavedStep(step);
        SavedCups(plan.storageMax[size_t(c.level)]);  // restored into the replayed level's room
        MakeFactory(plan);
        factory->Unlock(true);
        UpgradeArea* area = factory->Area.Get();
        EXPECT_EQ(factory->CurrentLevel, c.level);
        EXPECT_EQ(area->gameObject()->ActiveSelf(), c.areaShown);
        if (c.areaShown) {
            EXPECT_EQ(area->UpgradeLevel, c.level);
            EXPECT_EQ(area->RequiredItems_dict.at(ItemType::Bean_red), c.level + 2);
        }
        EXPECT_EQ(intake->MaxAmount, plan.containerMax[size_t(c.level)]);
        EXPECT_EQ(output->MaxIndex, plan.storageMax[size_t(c.level)]);
        EXPECT_EQ(Cups(), plan.storageMax[size_t(c.level)]);
        TakeCup();  // resume from the hold-up, to see the pace of the level
        EXPECT_FLOAT_EQ(factory->Anim->speed, c.pace);
        GameObject::DestroyImmediate(factory->gameObject());
        GameObject::DestroyImmediate(area->gameObject());
    }
}

TEST_F(FactoryTest, ALevelBoughtInPlayRaisesTheRoomTheWorkTimeAndThePace) {
    FactoryPlan plan;
    plan.animSpeed = 1.5f;  // the model's own pace is kept, and scaled
    plan.rates = {4, 3};
    MakeFactory(plan);
    factory->Unlock(true);
    EXPECT_FLOAT_EQ(factory->Anim->speed, 1.5f);
    UpgradeArea* area = factory->Area.Get();
    ASSERT_TRUE(area->gameObject()->ActiveSelf());

    // The area's price, handed over from a bean store standing nowhere in particular.
    auto* store = MakeStation<Container_Grid>({20, 0, 0}, ItemType::Bean_red, 0.1f, "");
    store->DefaultMaxAmount = 4;
    store->CellsCount = {2, 1, 2};
    store->Size = {0.3f, 0.3f, 0.3f};
    Log::Capture quiet;  // the store has no guid to save under, and says so
    Place(store);
    Frames(1);
    for (int i = 0; i < 2; ++i) store->PutItem(beanTmpl->Create(nullptr, {20, 2, 0}));
    Frames(14);
    area->ManualDepletion(store, {});
    Frames(40);
    EXPECT_EQ(factory->CurrentLevel, 1);
    EXPECT_FALSE(area->gameObject()->ActiveSelf());  // level 1 is the cap
    EXPECT_EQ(intake->MaxAmount, 18);
    EXPECT_EQ(output->MaxIndex, 4);
    EXPECT_FLOAT_EQ(factory->Anim->speed, 1.5f * 4 / 3);
    EXPECT_TRUE(Prefs::GetBool(std::string(kAreaGuid) + "0"));

    // Nothing more to buy at the cap.
    factory->Upgrade(true);
    EXPECT_EQ(factory->CurrentLevel, 1);
}

// ---- bought or restored ----------------------------------------------------------------

TEST_F(FactoryTest, BoughtInPlayItShowsItsCeremonyRestoredItDoesNot) {
    catalogue->RawData[0].Icon = {"icon_bean_red"};
    catalogue->RawData[2].Icon = {"icon_cup"};
    for (const bool inPlay : {true, false}) {
        SCOPED_TRACE(inPlay ? "bought in play" : "restored");
        Prefs::DeleteAll();
        MakeFactory();
        GameObject* go = factory->gameObject();
        struct Bought : Behaviour {
            int raised = 0;
            void Raise() { ++raised; }
        };
        auto* bought = GameObject::Create("Bought")->AddComponent<Bought>();
        factory->OnActive.Add(bought, &Bought::Raise);
        auto clip = std::make_unique<AnimationClip>();
        clip->SetName("Machine_Pop");
        clip->length = 0.5f;
        clip->Prepare();
        auto* pop = go->AddComponent<ClipPlayer>();
        pop->playAutomatically = false;
        pop->defaultClip = clip.get();
        factory->UnlockAnim = pop;
        auto* burst = GameObject::Create("Burst", go->transform())->AddComponent<ParticleEffect>();
        burst->playOnEnable = false;
        burst->burstCount = 10;
        factory->UnlockPs = burst;
        GameObject* push = GameObject::Create("Push", go->transform());
        push->SetActive(false);
        factory->Pushobject = push;
        GameObject* iconIn = GameObject::Create("In", go->transform());
        factory->InputItem_img = iconIn->AddComponent<Image>();
        GameObject* iconOut = GameObject::Create("Out", go->transform());
        factory->OutputItem_img = iconOut->AddComponent<Image>();
        // Its starter pile comes with it either way.
        GameObject* pileObject = GameObject::Create("Pile", go->transform());
        pileObject->AddComponent<PersistentId>()->guid = "9e4f1a2b-6c3d-4e5f-a7b8-c9d0e1f2a3b4";
        auto* pile = pileObject->AddComponent<StartResource>();
        pile->TargetItem = beanTmpl;
        pile->Cells = {2, 1, 2};
        pile->Size = {0.3f, 0.3f, 0.3f};
        pile->SpawnCount = 4;
        factory->StartResource = pile;

        if (inPlay) factory->JustUnlocked();
        else factory->Unlock(true);
        EXPECT_TRUE(go->ActiveSelf());
        EXPECT_EQ(bought->raised, inPlay ? 1 : 0);
        EXPECT_EQ(pop->IsPlaying(), inPlay);
        EXPECT_EQ(burst->IsPlaying(), inPlay);
        EXPECT_EQ(push->ActiveSelf(), inPlay);
        EXPECT_EQ(pile->SpaceCount(), 0);
        EXPECT_EQ(factory->InputItem_img->sprite.name, "icon_bean_red");
        EXPECT_EQ(factory->OutputItem_img->sprite.name, "icon_cup");
        EXPECT_EQ(factory->Area->UpgradeLevel, 0);
        GameObject::DestroyImmediate(factory->Area->gameObject());
        GameObject::DestroyImmediate(go);
    }
}

TEST_F(FactoryTest, NotBoughtItStaysHiddenAndDoesNothing) {
    MakeFactory();
    SavedBeans(3);
    factory->Unlock(false);
    Frames(300);
    EXPECT_FALSE(factory->gameObject()->ActiveSelf());
    EXPECT_FALSE(factory->Area->gameObject()->ActiveSelf());
    EXPECT_FALSE(output->FreeSpaces.has_value());  // never initiated
}

}  // namespace
