#pragma once
// Trees built in code the way a tree template lays one out (a "Tree"-tagged trigger volume,
// a clip player with the shake and "Tree_Pop", hidden graphics holding a crown whose points
// the beans hang on, a predefined-point spawner, a leaf burst), a bean template with a
// body, a floor, and carriers that can say they are the player. One physics step a frame.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "frame/LevelLoad.h"
#include "frame/Pool.h"
#include "items/Carrier.h"
#include "items/CarryData_Column.h"
#include "items/CarryData_Line.h"
#include "items/Item.h"
#include "platform/anim/AnimationClip.h"
#include "platform/anim/ClipPlayer.h"
#include "platform/core/Random.h"
#include "platform/input/Input.h"
#include "platform/input/ScriptedInput.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleEffect.h"
#include "player/PlayerController.h"
#include "production/Tree.h"
#include "stations/ItemSpawner_PreDefined.h"
#include "support/VecExpect.h"
#include "ui/HapticsFixture.h"

// A carrier with nothing to decide but whether it is the player.
class TreeCarrier : public Carrier {
    COFFEE_COMPONENT(TreeCarrier, Carrier)
    bool player = false;
    bool AutoDeplete() const override { return true; }
    bool IsPlayer() const override { return player; }

protected:
    void SetAutoDeplete(bool) override {}
};

struct TreeShape {
    std::string name = "Tree";
    Vec3 position;
    int points = 3;
    float spawnRate = 3;
    Vec2 offset{0.6f, -0.6f};  // a shake of 0.5 s at 2.4 units a second
    float noiseSpeed = 2.4f;
    std::string tag = "Tree";
};

class TreeTest : public HapticsFixture {
protected:
    static constexpr float kCrownHeight = 2.0f;  // metres: the points hang this high
    static constexpr float kPointRadius = 0.8f;  // metres from the trunk

    std::vector<GameObject*> templates;
    std::vector<std::unique_ptr<Asset>> assets;
    Item* bean = nullptr;
    Material* crownLook = nullptr;
    AnimationClip* shake = nullptr;
    AnimationClip* pop = nullptr;

    void SetUp() override {
        HapticsFixture::SetUp();
        Pool::InitPool();
        Random::Seed(3);
        Input::Reset();
        Time::SetFixedDeltaTime(kDt);
        Tree::FruitTrees.clear();
        LevelLoad::OnSceneChange.Clear();
        PlayerController::Instance = nullptr;
        Phone(33);
        bean = BeanTemplate();
        crownLook = Own(std::make_unique<Material>(), "Crown");
        shake = Clip("Tree_Shake", 0.4f, false, "");
        pop = Clip("Tree_Pop", 0.5f, false, "SpawnItems");
    }
    void TearDown() override {
        HapticsFixture::TearDown();
        Pool::InitPool();
        Input::Reset();
        Tree::FruitTrees.clear();
        LevelLoad::OnSceneChange.Clear();
        for (GameObject* t : templates) GameObject::DestroyImmediate(t);
        assets.clear();
    }

    template <class A>
    A* Own(std::unique_ptr<A> asset, const std::string& name) {
        asset->SetName(name);
        A* raw = asset.get();
        assets.push_back(std::move(asset));
        return raw;
    }
    // A clip that calls `method` (if any) at its very end.
    AnimationClip* Clip(const std::string& name, float length, bool loop, const std::string& method) {
        auto* clip = Own(std::make_unique<AnimationClip>(), name);
        clip->length = length;
        clip->loop = loop;
        if (!method.empty()) clip->events.push_back(ClipEvent{length, method, Value(), {}});
        clip->Prepare();
        return clip;
    }

    // A red bean as levels/templates writes one: a sphere volume and a kinematic body, a
    // normal look and a hover look, a 0.2 s flight.
    Item* BeanTemplate() {
        GameObject* go = GameObject::CreateDetached("Bean_red");
        go->SetTag("Item");
        templates.push_back(go);
        auto* item = go->AddComponent<Item>();
        item->Type = ItemType::Bean_red;
        item->CarryType = ItemCarryType::Back;
        item->MoveDuration = 0.2f;
        GameObject* graphics = GameObject::CreateDetached("Graphics");
        graphics->transform()->SetParent(go->transform(), false);
        GameObject* hover = GameObject::CreateDetached("HoverObject");
        hover->transform()->SetParent(go->transform(), false);
        hover->SetActive(false);
        item->Graphics = graphics;
        item->HoverObject = hover;
        go->AddComponent<SphereCollider>()->radius = 0.15f;
        go->AddComponent<Rigidbody>()->isKinematic = true;
        return item;
    }

    // A static box whose top face lies at y = 0.
    static GameObject* Floor() {
        GameObject* go = GameObject::Create("Floor");
        go->transform()->SetPosition({0, -0.5f, 0});
        go->AddComponent<BoxCollider>()->size = {60, 1, 60};
        return go;
    }

    // Wired up inactive and then switched on, as the loader places a tree: dormant, its
    // graphics hidden, until something activates it. T is the tree's class.
    template <class T = Tree>
    T* MakeTree(const TreeShape& shape = {}) {
        GameObject* root = GameObject::Create(shape.name);
        root->SetActive(false);
        root->SetTag(shape.tag);
        root->transform()->SetPosition(shape.position);
        auto* volume = root->AddComponent<BoxCollider>();
        volume->isTrigger = true;
        volume->size = {2, 3, 2};
        volume->center = {0, 1.5f, 0};
        auto* clips = root->AddComponent<ClipPlayer>();
        clips->playAutomatically = false;
        clips->defaultClip = shake;
        clips->clips.push_back(pop);

        GameObject* graphics = GameObject::Create("Graphics", root->transform());
        graphics->SetActive(false);
        GameObject* crown = GameObject::Create("Crown", graphics->transform());
        auto* look = crown->AddComponent<MeshRenderer>();
        look->mesh = PrimitiveMesh::Sphere;
        look->SetSharedMaterial(crownLook);
        std::vector<Ref<Transform>> points;
        for (int i = 0; i < shape.points; ++i) {
            GameObject* p = GameObject::Create("Point" + std::to_string(i), crown->transform());
            const float a = 6.2831853f * float(i) / float(shape.points);
            p->transform()->SetLocalPosition({kPointRadius * std::cos(a), kCrownHeight, kPointRadius * std::sin(a)});
            points.push_back(p->transform());
        }
        auto* spawner = GameObject::Create("Spawner", root->transform())->AddComponent<ItemSpawner_PreDefined>();
        spawner->TargetItem = bean;
        auto* leaves = GameObject::Create("Leaves", root->transform())->AddComponent<ParticleEffect>();
        leaves->playOnEnable = false;

        auto* tree = root->AddComponent<T>();
        tree->Renderer = look;
        tree->TextureOffset = shape.offset;
        tree->NoiseSpeed = shape.noiseSpeed;
        tree->Spawner = spawner;
        tree->ItemPoints = points;
        tree->SpawnRate = shape.spawnRate;
        tree->TreeHitps = leaves;
        tree->Graphics = graphics;
        root->SetActive(true);
        return tree;
    }

    // A carrier with room for `capacity` beans on its back, standing at `at` with a
    // kinematic body and a box volume.
    TreeCarrier* MakeCarrier(Vec3 at, int capacity = 10, bool player = false) {
        GameObject* go = GameObject::Create(player ? "Player" : "Worker");
        go->transform()->SetPosition(at);
        auto* carrier = go->AddComponent<TreeCarrier>();
        carrier->player = player;
        auto* back = GameObject::Create("Back", go->transform())->AddComponent<CarryData_Column>();
        back->CarryType = ItemCarryType::Back;
        back->ColumnCount = 3;
        back->CapacityLevels = {capacity};
        back->transform()->SetLocalPosition({0, 1, -0.4f});
        auto* hand = GameObject::Create("Hand", go->transform())->AddComponent<CarryData_Line>();
        hand->CarryType = ItemCarryType::Hand;
        hand->ColumnMax = 4;
        hand->CapacityLevels = {4};
        carrier->RawCarryDatas = {back, hand};
        carrier->ObjectInitiated();
        carrier->SetCapacityLevel(ItemCarryType::Back, 0);
        carrier->SetCapacityLevel(ItemCarryType::Hand, 0);
        go->AddComponent<Rigidbody>()->isKinematic = true;
        go->AddComponent<BoxCollider>()->size = {0.6f, 1.8f, 0.6f};
        return carrier;
    }

    // Frames until the running shake is over (at most `limit`).
    static void FinishShake(Tree* tree, int limit = 120) {
        for (int i = 0; i < limit && tree->IsShaking(); ++i) Frames(1);
    }
    static int Hanging(const Tree* tree) { return int(tree->CurrentItems.size()); }
    static int Listed(const Tree* tree) {
        return int(std::count(Tree::FruitTrees.begin(), Tree::FruitTrees.end(), tree));
    }
    // Pulses of `ms` milliseconds the phone's motor was asked for.
    static int Pulses(int ms) {
        int n = 0;
        for (const VibratorCall& c : AndroidDevice::VibratorCalls())
            n += c.method == "vibrate" && c.Text().find("[" + std::to_string(ms) + "]") != std::string::npos;
        return n;
    }
};

constexpr float kVecNearTolerance = 1e-4f;  // for EXPECT_VEC_NEAR
