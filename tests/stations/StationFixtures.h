#pragma once
// Item templates, a catalogue, carriers and stations built in code, for the station tests.
#include <memory>
#include "support/VecExpect.h"
#include <string>
#include <vector>

#include "frame/LevelLoad.h"
#include "frame/Pool.h"
#include "items/Carrier.h"
#include "items/CarryData_Column.h"
#include "items/CarryData_Line.h"
#include "items/Item.h"
#include "items/ItemTypeData.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/data/PersistentId.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/TextLabel3D.h"
#include "support/EngineTest.h"

// A carrier that can say it is the player, and whose AutoDeplete switch tests can flip.
class StationCarrier : public Carrier {
    COFFEE_COMPONENT(StationCarrier, Carrier)
    bool player = false;
    bool autoDeplete = true;
    bool AutoDeplete() const override { return autoDeplete; }
    bool IsPlayer() const override { return player; }

protected:
    void SetAutoDeplete(bool value) override { autoDeplete = value; }
};

inline constexpr const char* kFactoryGuid = "0f8e3a2c-1b4d-4e5f-8a9b-0c1d2e3f4a5b";
inline constexpr const char* kSpawnerGuid = "7c1d2e3f-4a5b-4c6d-9e0f-a1b2c3d4e5f6";

class StationsTest : public EngineTest {
protected:
    std::vector<GameObject*> templates;
    std::unique_ptr<ItemTypeData> catalogue;
    Item* beanTmpl = nullptr;
    Item* brownTmpl = nullptr;
    Item* cupTmpl = nullptr;

    void SetUp() override {
        EngineTest::SetUp();
        Pool::InitPool();
        Prefs::UseMemory();
        LevelLoad::OnSaveData.Clear();
        Random::Seed(11);
        beanTmpl = MakeTemplate("Bean_red", ItemType::Bean_red, ItemCarryType::Back);
        brownTmpl = MakeTemplate("Bean_brown", ItemType::Bean_brown, ItemCarryType::Back);
        cupTmpl = MakeTemplate("Cup", ItemType::Cup, ItemCarryType::Hand);
        catalogue = std::make_unique<ItemTypeData>();
        catalogue->SetName("Catalogue");
        catalogue->RawData = {{ItemType::Bean_red, ItemCarryType::Back, beanTmpl, {}},
                              {ItemType::Bean_brown, ItemCarryType::Back, brownTmpl, {}},
                              {ItemType::Cup, ItemCarryType::Hand, cupTmpl, {}}};
    }
    void TearDown() override {
        EngineTest::TearDown();
        Pool::InitPool();
        LevelLoad::OnSaveData.Clear();
        Prefs::UseMemory();
        for (GameObject* t : templates) GameObject::DestroyImmediate(t);
        catalogue.reset();
    }

    // A detached, active item template with a small sphere volume and a kinematic body, as
    // the level's item templates are made; a 0.2 s straight flight (12 frames).
    Item* MakeTemplate(const std::string& name, ItemType type, ItemCarryType carry) {
        GameObject* go = GameObject::CreateDetached(name);
        go->SetTag("Item");
        templates.push_back(go);
        auto* item = go->AddComponent<Item>();
        item->Type = type;
        item->CarryType = carry;
        item->MoveDuration = 0.2f;
        go->AddComponent<SphereCollider>()->radius = 0.15f;
        go->AddComponent<Rigidbody>()->isKinematic = true;
        return item;
    }

    // A carrier with room for `capacity` beans on its back and 4 cups in its hands, a
    // kinematic body and a 0.4 m box volume, standing at `at`.
    StationCarrier* MakeCarrier(Vec3 at, int capacity = 10, bool player = false) {
        GameObject* go = GameObject::Create(player ? "Player" : "Worker");
        go->transform()->SetPosition(at);
        auto* carrier = go->AddComponent<StationCarrier>();
        carrier->player = player;
        auto* back = GameObject::Create("Back", go->transform())->AddComponent<CarryData_Column>();
        back->CarryType = ItemCarryType::Back;
        back->ColumnCount = 3;
        back->CapacityLevels = {capacity};
        auto* hand = GameObject::Create("Hand", go->transform())->AddComponent<CarryData_Line>();
        hand->CarryType = ItemCarryType::Hand;
        hand->ColumnMax = 4;
        hand->CapacityLevels = {4};
        carrier->RawCarryDatas = {back, hand};
        carrier->ObjectInitiated();
        carrier->SetCapacityLevel(ItemCarryType::Back, 0);
        carrier->SetCapacityLevel(ItemCarryType::Hand, 0);
        go->AddComponent<Rigidbody>()->isKinematic = true;
        go->AddComponent<BoxCollider>()->size = {0.4f, 1.0f, 0.4f};
        return carrier;
    }

    // Picks `n` new items of `tmpl` and lets them land, so the carrier can hand them out.
    void Load(Carrier* carrier, Item* tmpl, int n) {
        for (int i = 0; i < n; ++i) carrier->PickItem(tmpl->Create(carrier->transform(), Vec3::Zero()));
        Frames(14);
    }

    // A station object at `at` with a 2 x 1 x 2 trigger volume and a count label, a warning
    // and a guid-carrying owner object (the way a factory owns its intake).
    template <class T>
    T* MakeStation(Vec3 at, ItemType type = ItemType::Bean_red, float depleteRate = 0.1f,
                   const std::string& ownerGuid = kFactoryGuid) {
        GameObject* owner = GameObject::CreateDetached("Factory");
        if (!ownerGuid.empty()) owner->AddComponent<PersistentId>()->guid = ownerGuid;
        GameObject* go = GameObject::CreateDetached("Intake");
        go->transform()->SetParent(owner->transform(), false);
        owner->transform()->SetPosition(at);
        auto* trigger = go->AddComponent<BoxCollider>();
        trigger->isTrigger = true;
        trigger->size = {2, 1, 2};
        T* c = go->AddComponent<T>();
        c->Type = type;
        c->DepleteRate = depleteRate;
        c->TypeData = catalogue.get();
        c->TargetGUID = owner;
        GameObject* label = GameObject::CreateDetached("Count");
        label->transform()->SetParent(go->transform(), false);
        label->SetActive(false);
        c->Num_txt = label->AddComponent<TextLabel3D>();
        GameObject* warning = GameObject::CreateDetached("Empty");
        warning->transform()->SetParent(go->transform(), false);
        c->EmptyWarning = warning;
        return c;
    }
    // Puts a detached station into the world (its Awake runs now, Start at the next frame).
    template <class T>
    static T* Place(T* station) {
        World::Place(station->transform()->Root()->gameObject());
        return station;
    }
};

constexpr float kVecNearTolerance = 1e-4f;  // for EXPECT_VEC_NEAR
