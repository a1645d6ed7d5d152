#pragma once
// A small shop built in code for the customer tests, on top of the pile fixture (wallet,
// piles, labels, notes): a floor baked into a navigation mesh, a cup template and its
// catalogue, customer templates that walk, sit, drink and pay, tables with seats, piles and
// order panels, the customer manager and spawner, a server carrying cups, and the
// drive-through: a road, the window building with its cup shelf and pile, and a car template.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "PathingSystem/PathFollower.h"
#include "PathingSystem/PathManager.h"
#include "PathingSystem/Path_Line.h"
#include "customers/CarManager.h"
#include "customers/CarSpawner.h"
#include "customers/CashStackFixture.h"
#include "customers/CustomerManager.h"
#include "customers/CustomerPoint.h"
#include "customers/CustomerSpawner.h"
#include "customers/Customer_Car.h"
#include "customers/Customer_Person.h"
#include "customers/DriveThrough.h"
#include "customers/Table.h"
#include "customers/TableOrder.h"
#include "customers/Tip.h"
#include "items/Carrier.h"
#include "items/CarryData_Line.h"
#include "items/Item.h"
#include "items/ItemTypeData.h"
#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorController.h"
#include "platform/core/Layers.h"
#include "platform/data/PersistentId.h"
#include "platform/nav/NavAgent.h"
#include "platform/nav/NavMeshSurface.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "spending/UpgradeArea.h"
#include "stations/Container_PreDefiend.h"
#include "tutorial/Customer_Person_Tutorial.h"
#include "tutorial/TutorialManager.h"
#include "ui/Resource_Tab.h"

// Someone who carries cups in its hands and hands them over when it stands still.
class Server : public Carrier {
    COFFEE_COMPONENT(Server, Carrier)
    bool AutoDeplete() const override { return true; }
    bool IsPlayer() const override { return true; }

protected:
    void SetAutoDeplete(bool) override {}
};

struct CustomerPlan {
    std::string name = "Customer";
    std::vector<RequiredItem> order{{ItemType::Cup, 2}};
    int money = 12;
    int noteValue = 5;
    float consume = 1.0f;   // seconds of drinking
    float cashRate = 0.1f;  // seconds after each note: 6 frames
    float speed = 4.0f;
    bool vip = false;
    Vec2 fill{0.1f, 0.6f};  // the drink display's offsets
};

struct TablePlan {
    Vec3 at{0, 0, 4};
    int seats = 2;
    bool obstacle = false;  // the table top is furniture customers walk round
};

struct CarPlan {
    std::vector<RequiredItem> order{{ItemType::Cup, 2}};
    int money = 25;
    int noteValue = 10;
    float consume = 0.2f;
    float speed = 6.0f;
    float stop = 0.5f;
    float safe = 3.0f;  // look-ahead, metres
};

class ShopTest : public PileTest {
protected:
    static constexpr int kGround = 3;
    static constexpr int kObstacle = 13;
    static constexpr int kCar = 9;
    static constexpr const char* kShelfGuid = "2b7e4c1a-9d3f-4e60-8a15-c0f2d7b9e3a4";

    std::unique_ptr<ItemTypeData> catalogue;
    std::vector<std::unique_ptr<Asset>> assets;
    Item* cupTmpl = nullptr;
    Tip* tipTmpl = nullptr;
    CustomerManager* manager = nullptr;
    CustomerSpawner* spawner = nullptr;
    Transform* exitPoint = nullptr;
    Transform* spawnPoint = nullptr;
    NavMeshSurface* surface = nullptr;
    int hungry = 0;  // OnCustomerHungry raised

    void SetUp() override {
        PileTest::SetUp();
        Layers::SetName(kGround, "Ground");
        Layers::SetName(kObstacle, "Obstacle");
        Layers::SetName(kCar, "Car");
        ForgetSingletons();
        MakeCupTemplate();
        tipTmpl = MakeTipTemplate();
        Load<AnimationClip>(
            R"({"name": "Walker_drink", "length": 1.0, "events": [{"time": 0, "method": "StartFill"}]})");
        Load<AnimatorController>(R"({"name": "Walker",
          "parameters": [{"name": "IsRunning", "type": "Bool"}, {"name": "Seat", "type": "Trigger"},
                         {"name": "Drink", "type": "Trigger"}, {"name": "Seated", "type": "Bool", "default": true}],
          "layers": [{"name": "Base", "states": [
            {"name": "Idle", "transitions": [{"to": "Walk", "conditions": [{"parameter": "IsRunning"}]}]},
            {"name": "Walk", "transitions": [{"to": "Sit", "conditions": [{"parameter": "Seat"}]}]},
            {"name": "Sit", "transitions": [{"to": "Drink", "conditions": [{"parameter": "Drink"}]}]},
            {"name": "Drink", "clip": {"asset": "Walker_drink"}, "transitions": [{"to": "Walk", "exitTime": 1}]}]}]})");
    }
    void TearDown() override {
        ForgetSingletons();
        PileTest::TearDown();
        Layers::Reset();
        catalogue.reset();
        assets.clear();
    }
    static void ForgetSingletons() {
        CustomerManager::Instance = nullptr;
        CustomerSpawner::Instance = nullptr;
        CustomerSpawner::TotalSeatCount = 0;
        CarSpawner::Instance = nullptr;
        DriveThrough::Instance = nullptr;
        PathingSystem::PathManager::Instance = nullptr;
        TutorialManager::IsInTutorial = false;
    }

    // ---- assets and item templates -----------------------------------------------------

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
    AnimatorController* WalkerController() { return static_cast<AnimatorController*>(FindAsset("Walker")); }

    void MakeCupTemplate() {
        GameObject* go = GameObject::CreateDetached("Cup");
        go->SetTag("Item");
        templates.push_back(go);
        cupTmpl = go->AddComponent<Item>();
        cupTmpl->Type = ItemType::Cup;
        cupTmpl->CarryType = ItemCarryType::Hand;
        cupTmpl->MoveDuration = 0.2f;  // 12 frames
        go->AddComponent<SphereCollider>()->radius = 0.1f;
        go->AddComponent<Rigidbody>()->isKinematic = true;
        catalogue = std::make_unique<ItemTypeData>();
        catalogue->SetName("Catalogue");
        catalogue->RawData = {{ItemType::Cup, ItemCarryType::Hand, cupTmpl, {"icon_cup"}}};
    }

    Tip* MakeTipTemplate() {
        GameObject* go = GameObject::CreateDetached("Tip");
        templates.push_back(go);
        go->AddComponent<SphereCollider>()->radius = 0.15f;
        auto* reach = go->AddComponent<SphereCollider>();
        reach->isTrigger = true;
        reach->radius = 0.4f;
        go->AddComponent<Rigidbody>();
        auto* tip = go->AddComponent<Tip>();
        tip->Popup_pref = popupTemplate;
        tip->ThrowPower = 3;
        return tip;
    }

    Cash* Note(int value) {
        Cash* note = MakeNoteTemplate(0.2f, 1.0f);
        note->Value = value;
        return note;
    }

    // ---- the floor and its navigation mesh -----------------------------------------------

    static BoxCollider* Box(const std::string& name, Vec3 center, Vec3 size, int layer, Transform* parent = nullptr) {
        GameObject* go = GameObject::Create(name, parent);
        go->SetLayer(layer);
        go->transform()->SetPosition(center);
        go->AddComponent<BoxCollider>()->size = size;
        return go->GetComponent<BoxCollider>();
    }
    // A floor slab whose top face is at y = 0.
    static BoxCollider* Floor(Vec3 middle, float sizeX, float sizeZ) {
        return Box("Floor", {middle.x, -0.1f, middle.z}, {sizeX, 0.2f, sizeZ}, kGround);
    }
    // Bakes every floor and obstacle placed so far.
    void Bake() {
        if (!surface) {
            surface = GameObject::Create("Navigation")->AddComponent<NavMeshSurface>();
            surface->layers = {"Ground"};
            surface->obstacleLayers = {"Obstacle"};
        }
        ASSERT_TRUE(surface->Bake());
    }

    // ---- the customer flow ---------------------------------------------------------------

    // The manager with its exit, and the spawner with its spawn point; the spawner's templates
    // are set by the test.
    void MakeFlow(Vec3 spawnAt = {0, 0, -6}, Vec3 exitAt = {-6, 0, -8}) {
        GameObject* root = GameObject::CreateDetached("Customers");
        GameObject* exit = GameObject::CreateDetached("Exit");
        exit->transform()->SetParent(root->transform(), false);
        exit->transform()->SetPosition(exitAt);
        exitPoint = exit->transform();
        manager = root->AddComponent<CustomerManager>();
        manager->CustomerExit = exitPoint;
        GameObject* spawn = GameObject::CreateDetached("Entrance");
        spawn->transform()->SetParent(root->transform(), false);
        spawn->transform()->SetPosition(spawnAt);
        spawnPoint = spawn->transform();
        spawner = root->AddComponent<CustomerSpawner>();
        spawner->CustomerSpawnPoint = spawnPoint;
        spawner->Manager = manager;
        spawner->SpawnRate = {8, 12};
        spawner->RateIncreasePerSeat = 0.5f;
        spawner->MaxPeopleInQueue = 3;
        World::Place(root);
        manager->OnCustomerHungry.Add(Delegate<>::Bind(manager, [this] { ++hungry; }));
    }

    // A walking customer's template as level data builds one: agent, animator and customer
    // on the root; the body with its renderer; the hidden buy area and, beside it, the point
    // its items (and the drink) fly to. T is the customer's class (the scripted first
    // customer is a Customer_Person_Tutorial).
    template <class T = Customer_Person>
    T* MakeCustomerTemplate(const CustomerPlan& plan = {}) {
        GameObject* go = GameObject::CreateDetached(plan.name);
        templates.push_back(go);
        auto* agent = go->AddComponent<NavAgent>();
        agent->radius = 0.3f;
        agent->stoppingDistance = 0.1f;
        agent->acceleration = 20;
        auto* person = go->AddComponent<T>();
        go->AddComponent<Animator>()->controller = WalkerController();
        person->Anim = go->GetComponent<Animator>();
        person->Items = plan.order;
        person->MoneyAmount = plan.money;
        person->ConsumeDuration = plan.consume;
        person->CashSpawnRate = plan.cashRate;
        person->Cash_prefab = Note(plan.noteValue);
        person->MoveSpeed = plan.speed;
        person->RotateSpeed = 10;
        person->ItemData = catalogue.get();
        person->CoffeFillMinMax = plan.fill;
        person->VIP = plan.vip;
        person->TipPrefab = tipTmpl;

        GameObject* body = GameObject::CreateDetached("Body");
        body->transform()->SetParent(go->transform(), false);
        person->Graphic = body->transform();
        person->Renderer = body->AddComponent<MeshRenderer>();

        GameObject* drink = GameObject::CreateDetached("DrinkPoint");
        drink->transform()->SetParent(go->transform(), false);
        drink->transform()->SetLocalPosition({0, 1, 0.4f});

        GameObject* buy = GameObject::CreateDetached("BuyArea");
        buy->transform()->SetParent(go->transform(), false);
        buy->SetActive(false);
        auto* volume = buy->AddComponent<BoxCollider>();
        volume->isTrigger = true;
        volume->size = {2.5f, 2, 2.5f};
        auto* area = buy->AddComponent<UpgradeArea>();
        area->DepleteRate = 0.1f;
        area->ResourceCollectPoint = drink->transform();
        area->UnlockTarget = person;
        person->BuyArea = area;
        return person;
    }

    struct TableSet {
        Table* table = nullptr;
        TableOrder* panel = nullptr;
        Resource_Tab* cupTab = nullptr;
        std::vector<CustomerPoint*> seats;
        std::vector<CountingPile*> piles;
    };

    // A table with its order panel (one fixed tab, for cups) and its seats side by side south
    // of it, each facing the table, with a pile beside it. Placed (it starts next frame).
    TableSet MakeTable(const TablePlan& plan = {}) {
        TableSet set;
        GameObject* go = GameObject::CreateDetached("Table");
        go->transform()->SetPosition(plan.at);
        set.table = go->AddComponent<Table>();
        if (plan.obstacle) {
            GameObject* top = GameObject::CreateDetached("Top");
            top->transform()->SetParent(go->transform(), false);
            top->transform()->SetLocalPosition({0, 0.4f, 0});
            top->SetLayer(kObstacle);
            top->AddComponent<BoxCollider>()->size = {3, 0.8f, 1.2f};
        }

        GameObject* panel = GameObject::CreateDetached("Orders");
        panel->transform()->SetParent(go->transform(), false);
        panel->AddComponent<RectTransform>();
        set.panel = panel->AddComponent<TableOrder>();
        GameObject* tab = GameObject::CreateDetached("CupTab");
        tab->transform()->SetParent(panel->transform(), false);
        tab->AddComponent<RectTransform>();
        set.cupTab = tab->AddComponent<Resource_Tab>();
        set.cupTab->Disposable = false;
        set.cupTab->ItemData = catalogue.get();
        GameObject* icon = GameObject::CreateDetached("Icon");
        icon->transform()->SetParent(tab->transform(), false);
        set.cupTab->Icon_img = icon->AddComponent<Image>();
        GameObject* text = GameObject::CreateDetached("Amount");
        text->transform()->SetParent(tab->transform(), false);
        set.cupTab->Amount_txt = text->AddComponent<Text>();
        set.panel->BaseTabs = {nullptr, nullptr, set.cupTab};
        set.table->OrdersUI = set.panel;

        for (int i = 0; i < plan.seats; ++i) {
            const float x = 1.2f * (float(i) - float(plan.seats - 1) / 2);
            GameObject* seat = GameObject::CreateDetached("Seat" + std::to_string(i));
            seat->transform()->SetParent(go->transform(), false);
            seat->transform()->SetLocalPosition({x, 0, -1.5f});
            GameObject* pos = GameObject::CreateDetached("SeatPos");
            pos->transform()->SetParent(seat->transform(), false);
            auto* point = seat->AddComponent<CustomerPoint>();
            point->SeatPos = pos->transform();
            point->TargetTable = set.table;
            PileShape shape;
            shape.name = "Pile" + std::to_string(i);
            shape.position = plan.at + Vec3{x + 0.6f, 0, -2.2f};
            CountingPile* pile = MakePile(shape);
            point->cashStack = pile;
            set.seats.push_back(point);
            set.piles.push_back(pile);
            set.table->AllSeats.push_back(point);
        }
        World::Place(go);
        return set;
    }

    // A server with room for `cups` cups in its hands, a kinematic body and a small volume.
    Server* MakeServer(Vec3 at, int cups = 4) {
        GameObject* go = GameObject::Create("Server");
        go->SetTag("Player");
        go->transform()->SetPosition(at);
        auto* server = go->AddComponent<Server>();
        auto* hand = GameObject::Create("Hand", go->transform())->AddComponent<CarryData_Line>();
        hand->CarryType = ItemCarryType::Hand;
        hand->ColumnMax = 6;
        hand->CapacityLevels = {cups};
        server->RawCarryDatas = {hand};
        server->ObjectInitiated();
        server->SetCapacityLevel(ItemCarryType::Hand, 0);
        go->AddComponent<Rigidbody>()->isKinematic = true;
        go->AddComponent<BoxCollider>()->size = {0.4f, 1.0f, 0.4f};
        return server;
    }
    void GiveCups(Carrier* carrier, int n) {
        for (int i = 0; i < n; ++i) carrier->PickItem(cupTmpl->Create(carrier->transform(), Vec3::Zero()));
        Frames(14);
    }

    // ---- the drive-through ---------------------------------------------------------------

    // A straight piece of road of `length` along +z from `at`.
    static PathingSystem::Path_Line* Road(Vec3 at, float length) {
        GameObject* go = GameObject::Create("RoadPiece");
        go->transform()->SetPosition(at);
        auto* line = go->AddComponent<PathingSystem::Path_Line>();
        line->PathLength = length;
        GameObject* a = GameObject::Create("Start", go->transform());
        GameObject* b = GameObject::Create("End", go->transform());
        b->transform()->SetLocalPosition({0, 0, length});
        line->LocalStart = a->transform();
        line->LocalEnd = b->transform();
        return line;
    }

    struct Window {
        DriveThrough* building = nullptr;
        Container_PreDefiend* shelf = nullptr;
        CountingPile* pile = nullptr;
        CustomerPoint* point = nullptr;
        CarManager* queue = nullptr;
        CarSpawner* cars = nullptr;  // under the building; null unless asked for
        Transform* spawnPoint = nullptr;
    };

    // A car as level data builds one: follower and car on the root with a solid body on the
    // Car layer, the hidden buy area and its collect point beside it.
    Customer_Car* MakeCarTemplate(const CarPlan& plan = {}) {
        GameObject* go = GameObject::CreateDetached("Car");
        templates.push_back(go);
        go->SetLayer(kCar);
        auto* follower = go->AddComponent<PathingSystem::PathFollower>();
        follower->MoveSpeed = plan.speed;
        follower->RotationLerpSpeed = 8;
        go->AddComponent<Rigidbody>()->isKinematic = true;
        auto* body = go->AddComponent<BoxCollider>();
        body->size = {1.6f, 1.4f, 3};
        body->center = {0, 0.7f, 0};
        auto* car = go->AddComponent<Customer_Car>();
        car->Type = CustomerType::DriveThrough;
        car->Items = plan.order;
        car->MoneyAmount = plan.money;
        car->ConsumeDuration = plan.consume;
        car->Cash_prefab = Note(plan.noteValue);
        car->StopDistance = plan.stop;
        car->CarSafeDistance = plan.safe;
        car->BlockLayer.value = 1u << kCar;

        GameObject* collect = GameObject::CreateDetached("CupPoint");
        collect->transform()->SetParent(go->transform(), false);
        collect->transform()->SetLocalPosition({-1, 1, 0});
        // A long volume on the cars' own layer: the look-ahead of the car behind must not take
        // it for the car.
        GameObject* buy = GameObject::CreateDetached("BuyArea");
        buy->transform()->SetParent(go->transform(), false);
        buy->SetActive(false);
        buy->SetLayer(kCar);
        auto* reach = buy->AddComponent<BoxCollider>();
        reach->isTrigger = true;
        reach->size = {2, 2, 8};
        auto* area = buy->AddComponent<UpgradeArea>();
        area->DepleteRate = 0.1f;
        area->ResourceCollectPoint = collect->transform();
        area->UnlockTarget = car;
        car->BuyArea = area;
        return car;
    }

    // The window building west of the road at `windowAt` (a point on the road): its shelf
    // of `places` cup places, its pile, the stopping point and the dispatcher; with `car`,
    // a car spawner under the building that makes cars at `carsFrom`.
    Window MakeWindow(Vec3 windowAt, float coolDown, int places = 4, Customer_Car* car = nullptr, Vec3 carsFrom = {},
                      int maxCars = 3, Vec2 rate = {6, 6}) {
        Window w;
        GameObject* go = GameObject::CreateDetached("DriveThroughBuilding");
        go->transform()->SetPosition(windowAt + Vec3{-3, 0, 0});
        w.building = go->AddComponent<DriveThrough>();

        GameObject* shelf = GameObject::CreateDetached("Shelf");
        shelf->transform()->SetParent(go->transform(), false);
        shelf->AddComponent<PersistentId>()->guid = kShelfGuid;
        auto* volume = shelf->AddComponent<BoxCollider>();
        volume->isTrigger = true;
        volume->size = {1.5f, 1, 1.5f};
        w.shelf = shelf->AddComponent<Container_PreDefiend>();
        w.shelf->Type = ItemType::Cup;
        w.shelf->DepleteRate = 0.1f;
        w.shelf->TypeData = catalogue.get();
        w.shelf->TargetGUID = shelf;
        w.shelf->DefaultMax = places;
        for (int i = 0; i < places; ++i) {
            GameObject* p = GameObject::CreateDetached("Place" + std::to_string(i));
            p->transform()->SetParent(shelf->transform(), false);
            p->transform()->SetLocalPosition({0.3f * float(i), 1, 0});
            w.shelf->CupPlaces.push_back(p->transform());
        }
        w.building->CupContainer = w.shelf;

        GameObject* point = GameObject::CreateDetached("WindowPoint");
        point->transform()->SetParent(go->transform(), false);
        point->transform()->SetPosition(windowAt);
        w.point = point->AddComponent<CustomerPoint>();
        w.point->DriveThrough = true;
        PileShape shape;
        shape.name = "WindowPile";
        shape.position = windowAt + Vec3{-2, 0, 1};
        w.pile = MakePile(shape);
        w.point->cashStack = w.pile;

        GameObject* queue = GameObject::CreateDetached("WindowQueue");
        queue->transform()->SetParent(go->transform(), false);
        w.queue = queue->AddComponent<CarManager>();
        w.queue->DTCoolDown = coolDown;
        w.queue->DrivethroughPoint = w.point;
        w.queue->driveThrough = w.building;

        if (car) {
            GameObject* from = GameObject::CreateDetached("RoadStart");
            from->transform()->SetParent(go->transform(), false);
            from->transform()->SetPosition(carsFrom);
            w.spawnPoint = from->transform();
            GameObject* cars = GameObject::CreateDetached("Cars");
            cars->transform()->SetParent(go->transform(), false);
            w.cars = cars->AddComponent<CarSpawner>();
            w.cars->Car_prefab = car;
            w.cars->CarSpawnPoint = w.spawnPoint;
            w.cars->Manager = w.queue;
            w.cars->MaxCarInQueue = maxCars;
            w.cars->SpawnRate = rate;
        }
        World::Place(go);
        return w;
    }

    // Puts `n` cups on the shelf; they land 0.2 s later.
    void Stock(Container* shelf, int n) {
        for (int i = 0; i < n; ++i) shelf->PutItem(cupTmpl->Create(shelf->transform(), {0, 0, 2}));
    }

    // ---- stepping --------------------------------------------------------------------------

    // Steps frames until `done` holds, at most `limit`; the frames stepped.
    static int FramesUntil(const std::function<bool()>& done, int limit = 1200) {
        int n = 0;
        while (!done() && n < limit) {
            Frames(1);
            ++n;
        }
        return n;
    }
    static bool Seated(const Customer_Person* c) { return c->CurrentSeat && !c->GoingToSeat && !c->Walking(); }
    static float Flat(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }
    // What a table's panel shows for cups: the number, or "-" while its tab (or the panel) is hidden.
    static std::string Shown(const TableSet& set) {
        if (!set.panel->gameObject()->ActiveSelf() || !set.cupTab->gameObject()->ActiveSelf()) return "-";
        return set.cupTab->Amount_txt->text;
    }
};
