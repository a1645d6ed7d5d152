#pragma once
// A factory built in code the way the level builds one: a hidden machine object with its
// guid, a grid intake and a grid output as children, an animated model with a "Work" state,
// a warning icon, and an upgrade area beside it (from the spend fixtures).
#include <memory>
#include <string>
#include <vector>

#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorController.h"
#include "production/Factory.h"
#include "spending/SpendFixtures.h"
#include "stations/Container_Grid.h"
#include "stations/ItemSpawner_grid.h"

struct FactoryPlan {
    std::vector<float> rates{4, 3};
    std::vector<int> containerMax{12, 18};
    std::vector<int> storageMax{3, 4};
    int levelCap = 1;
    std::vector<UpgradeCost> costs{{{{ItemType::Bean_red, 2}}}};
    bool needsResource = true;
    float animSpeed = 1;
};

class FactoryTest : public SpendTest {
protected:
    std::unique_ptr<AnimatorController> controller;
    Factory* factory = nullptr;
    Container_Grid* intake = nullptr;
    ItemSpawner_grid* output = nullptr;
    GameObject* warning = nullptr;

    void SetUp() override {
        SpendTest::SetUp();
        controller = std::make_unique<AnimatorController>();
        controller->SetName("Machine");
        AnimatorLayer base;
        base.name = "Base";
        for (const char* name : {"Idle", "Work"}) {
            AnimatorState state;
            state.name = name;
            base.states.push_back(state);
        }
        controller->layers.push_back(base);
        controller->Prepare();
    }
    void TearDown() override {
        SpendTest::TearDown();
        controller.reset();
    }

    // The roaster: red beans in, cups out (3 x 1 x 2 output cells), hidden until it is
    // unlocked, with its upgrade area (the spend fixtures' guid) placed beside it.
    Factory* MakeFactory(const FactoryPlan& plan = {}) {
        intake = MakeStation<Container_Grid>({0, 0, 0}, ItemType::Bean_red);
        intake->DefaultMaxAmount = 0;
        intake->CellsCount = {3, 4, 2};
        intake->Size = {0.3f, 0.3f, 0.3f};
        GameObject* go = intake->TargetGUID.Get();
        go->SetName("Roaster");
        go->SetActive(false);

        GameObject* out = GameObject::CreateDetached("Output");
        out->transform()->SetParent(go->transform(), false);
        out->transform()->SetLocalPosition({2, 0, 0});
        out->AddComponent<PersistentId>()->guid = kSpawnerGuid;
        output = out->AddComponent<ItemSpawner_grid>();
        output->TargetItem = cupTmpl;
        output->Cells = {3, 1, 2};
        output->Size = {0.4f, 0.3f, 0.4f};

        GameObject* model = GameObject::CreateDetached("Model");
        model->transform()->SetParent(go->transform(), false);
        auto* anim = model->AddComponent<Animator>();
        anim->controller = controller.get();
        anim->speed = plan.animSpeed;

        warning = GameObject::CreateDetached("Full");
        warning->transform()->SetParent(go->transform(), false);
        warning->SetActive(false);

        factory = go->AddComponent<Factory>();
        factory->NeedsResource = plan.needsResource;
        factory->ResourceContainer = intake;
        factory->Spawner = output;
        factory->SpawnRates = plan.rates;
        factory->ContainerMax = plan.containerMax;
        factory->StorageMax = plan.storageMax;
        factory->LevelCap = plan.levelCap;
        factory->UpgradeCosts = plan.costs;
        factory->ItemData = catalogue.get();
        factory->Anim = anim;
        factory->WarningIcon = warning;

        UpgradeArea* area = MakeArea<UpgradeArea>({0, 0, -3}, factory, SaveMode::Temporary);
        area->gameObject()->SetActive(false);
        Place(area);
        factory->Area = area;
        Place(factory);
        return factory;
    }

    // Beans waiting in the intake when the factory is next set up, as a saved count.
    void SavedBeans(int n) { Prefs::SetInt(intake->SaveKey(), n); }
    // Cups lying in the output when it is next set up.
    static void SavedCups(int n) { Prefs::SetInt(kSpawnerGuid, n); }
    static void SavedStep(int step) { Prefs::SetBool(std::string(kAreaGuid) + std::to_string(step), true); }

    int Cups() const { return output->MaxIndex - output->SpaceCount(); }
    // A carrier takes the product in slot order: the item leaves the output.
    void TakeCup() {
        for (Transform* child : output->transform()->Children()) {
            auto* cup = child->gameObject()->GetComponent<Item>();
            if (cup && child->gameObject()->ActiveSelf() && cup->OnPick.Count() > 0) {
                cup->Picked();
                cup->gameObject()->SetActive(false);
                return;
            }
        }
        ADD_FAILURE() << "no cup to take";
    }
};
