#pragma once
// Item templates and carriers built in code, for the item tests.
#include <algorithm>
#include "support/VecExpect.h"
#include <string>
#include <vector>

#include "frame/Pool.h"
#include "items/Carrier.h"
#include "items/CarryData_Column.h"
#include "items/CarryData_Line.h"
#include "items/Item.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "support/EngineTest.h"

// The least a carrier must say about itself.
class TestCarrier : public Carrier {
    COFFEE_COMPONENT(TestCarrier, Carrier)
    bool autoDeplete = true;
    bool AutoDeplete() const override { return autoDeplete; }
    bool IsPlayer() const override { return false; }

protected:
    void SetAutoDeplete(bool value) override { autoDeplete = value; }
};

struct TemplateSpec {
    std::string name = "Bean_red";
    ItemType type = ItemType::Bean_red;
    ItemCarryType carry = ItemCarryType::Back;
    float moveDuration = 0.2f;
    Vec2 arc{0, 0};
    bool physics = false;  // a sphere collider and a body, as the real templates have
    float mass = 1.0f;
};

class ItemsTest : public EngineTest {
protected:
    std::vector<GameObject*> templates;

    void SetUp() override {
        EngineTest::SetUp();
        Pool::InitPool();
        Random::Seed(7);
    }
    void TearDown() override {
        EngineTest::TearDown();
        Pool::InitPool();
        for (GameObject* t : templates) GameObject::DestroyImmediate(t);
    }

    // A detached template with a Graphics and a HoverObject child, the way level data
    // writes one.
    Item* MakeTemplate(const TemplateSpec& spec) {
        GameObject* go = GameObject::CreateDetached(spec.name);
        go->SetTag("Item");
        templates.push_back(go);
        auto* item = go->AddComponent<Item>();
        item->Type = spec.type;
        item->CarryType = spec.carry;
        item->MoveDuration = spec.moveDuration;
        item->ArcAmount = spec.arc;
        GameObject* graphics = GameObject::CreateDetached("Graphics");
        graphics->transform()->SetParent(go->transform(), false);
        GameObject* hover = GameObject::CreateDetached("HoverObject");
        hover->transform()->SetParent(go->transform(), false);
        hover->SetActive(false);
        item->Graphics = graphics;
        item->HoverObject = hover;
        if (spec.physics) {
            go->AddComponent<SphereCollider>()->radius = 0.15f;
            auto* rb = go->AddComponent<Rigidbody>();
            rb->mass = spec.mass;
            rb->isKinematic = true;
        }
        return item;
    }
    Item* MakeTemplate() { return MakeTemplate(TemplateSpec{}); }

    // A carrier with a column layout on the back (3 per ring, 3 disks) and a line layout
    // in the hands (4 per column), initiated and set to level 0.
    TestCarrier* MakeCarrier(std::vector<int> backLevels = {5, 8}, std::vector<int> handLevels = {4, 6},
                             bool sortBack = false) {
        GameObject* go = GameObject::Create("Carrier");
        auto* carrier = go->AddComponent<TestCarrier>();
        auto* back = GameObject::Create("Back", go->transform())->AddComponent<CarryData_Column>();
        back->CarryType = ItemCarryType::Back;
        back->ColumnCount = 3;
        back->CapacityLevels = backLevels;
        back->Sort = sortBack;
        for (int i = 0; i < 3; ++i)
            back->TotalDisks.push_back(GameObject::Create("Disk" + std::to_string(i), back->transform()));
        auto* hand = GameObject::Create("Hand", go->transform())->AddComponent<CarryData_Line>();
        hand->CarryType = ItemCarryType::Hand;
        hand->ColumnMax = 4;
        hand->CapacityLevels = handLevels;
        carrier->RawCarryDatas = {back, hand};
        carrier->ObjectInitiated();
        carrier->SetCapacityLevel(ItemCarryType::Back, 0);
        carrier->SetCapacityLevel(ItemCarryType::Hand, 0);
        return carrier;
    }

    static CarryData* Layout(Carrier* c, ItemCarryType t) { return c->CarryDatas.at(t).Get(); }
};

constexpr float kVecNearTolerance = 1e-5f;  // for EXPECT_VEC_NEAR
