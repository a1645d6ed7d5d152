#pragma once
// The player built in code the way the level builds it (a dynamic body with a capsule on
// the "Player" layer, a pick-up trigger on a child of a layer that meets items, a column
// layout on the back and a line layout in the hands, an animated model with a stick), plus
// the floor, the camera, item templates and an input manager whose events a test raises
// by hand. Layers and their matrix are those of levels/settings.json.
#include <memory>
#include <string>
#include <vector>

#include "frame/LevelLoad.h"
#include "frame/Pool.h"
#include "items/CarryData_Column.h"
#include "items/CarryData_Line.h"
#include "items/Item.h"
#include "platform/android/AndroidDevice.h"
#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorController.h"
#include "platform/core/Layers.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/Camera.h"
#include "player/CameraController.h"
#include "player/CameraFocusManager.h"
#include "player/InputManager.h"
#include "player/PickUpVolume.h"
#include "player/PlayerController.h"
#include "platform/data/PersistentId.h"
#include "stations/Container_Grid.h"
#include "support/EngineTest.h"
#include "ui/Setting.h"
#include "ui/Vibration.h"

// Records what the player tells the HUD and what the stations hear from it.
class PlayerProbe : public Behaviour {
public:
    std::vector<std::string> lines;
    void Inventory(ItemType type, int count) { lines.push_back(EnumName(type) + " " + std::to_string(count)); }
    void Deplete(IItemContainer*, bool start) { lines.push_back(start ? "start" : "stop"); }
    DepleteCallBack Callback() { return DepleteCallBack(this, &PlayerProbe::Deplete); }
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        out.swap(lines);
        return out;
    }
};

// Scene pieces shared by the player tests, the integration test included.
struct ShopScene {
    // The layer names and the pairs that never meet, as settings.json lists them.
    static void UseLayers() {
        Layers::Reset();
        const char* names[] = {"Default", "TransparentFX", "Ignore Raycast", "Ground", "Water", "UI", "Player",
                               "Item", "Worker", "Customer", "Area", "Tree", "Car", "Obstacle"};
        for (int i = 0; i < int(std::size(names)); ++i) Layers::SetName(i, names[i]);
        const std::pair<const char*, const char*> ignored[] = {{"Item", "Item"},         {"Item", "Player"},
                                                               {"Item", "Worker"},       {"Item", "Customer"},
                                                               {"Player", "Customer"},   {"Worker", "Customer"},
                                                               {"Player", "Worker"}};
        for (auto [a, b] : ignored) Layers::SetCollides(Layers::NameToLayer(a), Layers::NameToLayer(b), false);
    }

    // A static box whose top face lies at y = 0, covering x in [xMin, xMax] and z in [zMin, zMax].
    static GameObject* Floor(float xMin = -20, float xMax = 20, float zMin = -20, float zMax = 20) {
        GameObject* go = GameObject::Create("Floor");
        go->SetLayer(Layers::NameToLayer("Ground"));
        go->transform()->SetPosition({(xMin + xMax) / 2, -0.5f, (zMin + zMax) / 2});
        go->AddComponent<BoxCollider>()->size = {xMax - xMin, 1, zMax - zMin};
        return go;
    }

    static Camera* MainCamera(Vec3 euler, Vec3 position = {0, 20, -15}) {
        GameObject* go = GameObject::Create("Main Camera");
        go->SetTag("MainCamera");
        go->transform()->SetPosition(position);
        go->transform()->SetEulerAngles(euler);
        return go->AddComponent<Camera>();
    }

    // A tree's trigger volume (or anything else's, by tag) as a static box.
    static Collider* Volume(const std::string& tag, Vec3 at, Vec3 size = {2, 2, 2}) {
        GameObject* go = GameObject::Create(tag + " volume");
        go->SetTag(tag);
        go->SetLayer(Layers::NameToLayer(tag == "Tree" ? "Tree" : "Area"));
        go->transform()->SetPosition(at);
        auto* box = go->AddComponent<BoxCollider>();
        box->isTrigger = true;
        box->size = size;
        return box;
    }

    // A bean intake as a factory has one: a 2 m trigger cube on the "Area" layer holding up
    // to 12 items, taking one every `rate` seconds, keyed by its owner's guid.
    static Container_Grid* Intake(Vec3 at, ItemType type = ItemType::Bean_red, float rate = 0.1f) {
        GameObject* owner = GameObject::Create("Roaster");
        owner->SetActive(false);
        owner->SetGuid("3b9d7c1e-0a4f-4c2b-9e8d-5f6a7b8c9d0e");
        owner->transform()->SetPosition(at);
        GameObject* go = GameObject::Create("Intake", owner->transform());
        go->SetLayer(Layers::NameToLayer("Area"));
        auto* volume = go->AddComponent<BoxCollider>();
        volume->isTrigger = true;
        volume->size = {2, 2, 2};
        volume->center = {0, 1, 0};
        auto* c = go->AddComponent<Container_Grid>();
        c->Type = type;
        c->DepleteRate = rate;
        c->TargetGUID = owner;
        c->DefaultMaxAmount = 12;
        c->CellsCount = {3, 2, 2};
        c->Size = {0.4f, 0.4f, 0.4f};
        owner->SetActive(true);
        return c;
    }
};

struct PlayerSpec {
    Vec3 position;
    std::vector<float> speeds{5.5f, 7.0f};
    float rotationSpeed = 10;
    float step = 10;
    float maxAngle = 60;
    float radius = 0.5f;
    bool groundMask = true;  // ["Ground"]; false: the empty mask
};

class PlayerTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ShopScene::UseLayers();
        Pool::InitPool();
        Prefs::UseMemory();
        LevelLoad::OnSaveData.Clear();
        AndroidDevice::Configure({});
        Vibration::vibrator = JavaObject{};
        Setting::IsVibrating = true;
        Random::Seed(5);
        PlayerController::Instance = nullptr;
        InputManager::Instance = nullptr;
        CameraController::Instance = nullptr;
        CameraFocusManager::Instance = nullptr;
    }
    void TearDown() override {
        EngineTest::TearDown();
        Layers::Reset();
        Pool::InitPool();
        Prefs::UseMemory();
        LevelLoad::OnSaveData.Clear();
        AndroidDevice::Configure({});
        Vibration::vibrator = JavaObject{};
        for (GameObject* t : templates) GameObject::DestroyImmediate(t);
        assets.clear();
    }

    // A manager without a stick: the tests raise its events themselves.
    InputManager* MakeInput() {
        Log::Capture quiet;  // "no JoyPad below it"
        return GameObject::Create("Input")->AddComponent<InputManager>();
    }

    // The axe layer swings a clip whose events open and close the stick's hit volume; the
    // base layer answers "IsRunning".
    AnimatorController* Controller() {
        return Load<AnimatorController>(R"({"name": "TestPlayer",
          "parameters": [{"name": "IsRunning", "type": "Bool"}],
          "layers": [
            {"name": "Base", "states": [{"name": "Idle"}, {"name": "Run"}]},
            {"name": "Axe", "weight": 0, "defaultState": "Idle",
             "states": [{"name": "Idle"}, {"name": "Swing", "clip": {"asset": "TestSwing"}}]},
            {"name": "Carry", "weight": 0, "states": [{"name": "Hold"}]}]})");
    }
    AnimationClip* SwingClip() {
        return Load<AnimationClip>(R"({"name": "TestSwing", "length": 0.5, "loop": true,
          "events": [{"time": 0.2, "method": "ActivateCol", "argument": 1},
                     {"time": 0.4, "method": "ActivateCol", "argument": 0}]})");
    }

    PlayerController* MakePlayer(const PlayerSpec& spec = {}) {
        if (!FindAsset("TestSwing")) SwingClip();
        AnimatorController* controller = FindAsset("TestPlayer") ? static_cast<AnimatorController*>(FindAsset("TestPlayer"))
                                                                  : Controller();
        GameObject* root = GameObject::Create("Player");
        root->SetActive(false);  // created (Awake) once it is wired, as the loader does it
        root->SetTag("Player");
        root->SetLayer(Layers::NameToLayer("Player"));
        root->transform()->SetPosition(spec.position);
        auto* body = root->AddComponent<Rigidbody>();
        body->freezeRotation = true;
        auto* capsule = root->AddComponent<CapsuleCollider>();
        capsule->radius = 0.35f;
        capsule->height = 1.8f;
        capsule->center = {0, 0.9f, 0};
        capsule->friction = 0;  // it steers by velocity; friction would eat into every step

        GameObject* graphics = GameObject::Create("Graphics", root->transform());
        graphics->AddComponent<Animator>()->controller = controller;
        stick = GameObject::Create("Stick", graphics->transform());
        stick->SetActive(false);

        back = GameObject::Create("Back", graphics->transform())->AddComponent<CarryData_Column>();
        back->CarryType = ItemCarryType::Back;
        back->ColumnCount = 3;
        back->CapacityLevels = {6, 9, 12, 16};
        for (int i = 0; i < 6; ++i) back->TotalDisks.push_back(GameObject::Create("Disk", back->transform()));
        back->transform()->SetLocalPosition({0, 0.6f, -0.5f});
        hand = GameObject::Create("Hand", graphics->transform())->AddComponent<CarryData_Line>();
        hand->CarryType = ItemCarryType::Hand;
        hand->ColumnMax = 10;
        hand->CapacityLevels = {4, 6, 8, 10};
        hand->transform()->SetLocalPosition({0, 0.9f, 0.5f});

        GameObject* pickUp = GameObject::Create("PickUp", root->transform());
        pickUp->SetLayer(Layers::NameToLayer("Ignore Raycast"));
        auto* trigger = pickUp->AddComponent<SphereCollider>();
        trigger->isTrigger = true;
        trigger->radius = 0.9f;
        trigger->center = {0, 0.5f, 0};
        pickUp->AddComponent<PickUpVolume>();

        auto* player = root->AddComponent<PlayerController>();
        player->RawCarryDatas = {back, hand};
        player->Graphics = graphics->transform();
        player->Stick = stick;
        player->PlayerSpeeds = spec.speeds;
        player->RotationSpeed = spec.rotationSpeed;
        player->stayOnGroundStep = spec.step;
        player->stayOnGroundMaxAngle = spec.maxAngle;
        player->radius = spec.radius;
        player->GroundMask.value = spec.groundMask ? Layers::GetMask("Ground") : 0u;
        root->SetActive(true);
        return player;
    }

    // A detached item template as levels/templates writes one: a small sphere volume and a
    // kinematic body on the "Item" layer; a 0.2 s straight flight (12 frames).
    Item* Template(const std::string& name, ItemType type, ItemCarryType carry) {
        GameObject* go = GameObject::CreateDetached(name);
        go->SetTag("Item");
        go->SetLayer(Layers::NameToLayer("Item"));
        templates.push_back(go);
        auto* item = go->AddComponent<Item>();
        item->Type = type;
        item->CarryType = carry;
        item->MoveDuration = 0.2f;
        go->AddComponent<SphereCollider>()->radius = 0.15f;
        go->AddComponent<Rigidbody>()->isKinematic = true;
        return item;
    }

    // Number of pulses the phone's motor was asked for.
    static int Pulses() {
        int n = 0;
        for (const VibratorCall& c : AndroidDevice::VibratorCalls()) n += c.method == "vibrate" ? 1 : 0;
        return n;
    }

    template <class A>
    A* Load(const std::string& json) {
        Value v;
        std::string error;
        if (!Value::ParseJson(json, v, error)) {
            ADD_FAILURE() << "bad JSON in the test: " << error;
            return nullptr;
        }
        auto a = std::make_unique<A>();
        a->SetName(v["name"].AsString());
        ReadContext ctx;
        ctx.file = "test.json";
        ctx.resolveAsset = [this](const std::string& name) -> Object* { return FindAsset(name); };
        A::StaticType().ReadFields(a.get(), v, ctx, {"type", "name"});
        for (const TypeInfo* t = &A::StaticType(); t; t = t->base)
            if (t->validate) t->validate(a.get(), ctx);
        a->OnLoaded();
        for (const auto& p : ctx.problems) ADD_FAILURE() << p;
        A* raw = a.get();
        assets.push_back(std::move(a));
        return raw;
    }
    Asset* FindAsset(const std::string& name) {
        for (auto& a : assets)
            if (a->Name() == name) return a.get();
        return nullptr;
    }

    Log::Capture logs;  // the pulses' information lines, and anything a test does not look at
    std::vector<GameObject*> templates;
    std::vector<std::unique_ptr<Asset>> assets;
    GameObject* stick = nullptr;
    CarryData_Column* back = nullptr;
    CarryData_Line* hand = nullptr;
};

// The horizontal part of a vector.
inline Vec3 Flat(Vec3 v) { return {v.x, 0, v.z}; }

inline ::testing::AssertionResult Near(Vec3 a, Vec3 b, float tolerance = 1e-4f) {
    if ((a - b).Magnitude() <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") is not (" << b.x << ", "
                                         << b.y << ", " << b.z << ")";
}
