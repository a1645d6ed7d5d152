#pragma once
// Workers built in code the way a worker template lays one out, on a floor baked into a
// navigation mesh, with the level's layers and their matrix (levels/settings.json): a
// kinematic body with a solid capsule on the "Worker" layer, a NavAgent, an animated model
// whose swing opens the stick's hit volume, a back and a hand layout, and the pick-up sphere
// on a "PickUp" child. Around them: tagged buildings with an intake at the delivery point and
// a grid of cups at the load point, trees (from the tree fixtures), the HUD with the worker
// station and its shop, and a player-tagged body to stand on the station.
#include <memory>
#include <string>
#include <vector>

#include "customers/CustomerManager.h"
#include "customers/CustomerPoint.h"
#include "customers/CustomerSpawner.h"
#include "customers/Customer_Person.h"
#include "customers/UIManager.h"
#include "items/ItemTypeData.h"
#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorController.h"
#include "platform/core/Layers.h"
#include "platform/nav/NavAgent.h"
#include "platform/nav/NavMeshSurface.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Text.h"
#include "player/AnimEventManager.h"
#include "player/CameraController.h"
#include "player/CameraFocusManager.h"
#include "player/PickUpVolume.h"
#include "production/TreeFixtures.h"
#include "production/TreeHit.h"
#include "stations/Container_Grid.h"
#include "spending/UpgradeArea.h"
#include "stations/ItemSpawner_grid.h"
#include "tutorial/TutorialManager.h"
#include "workers/AITask_Deliver2Customer.h"
#include "workers/AITask_Deliver2Factory.h"
#include "workers/AITask_GetItem.h"
#include "workers/BuildingTag.h"
#include "workers/ShopButton_PlayerCapacity.h"
#include "workers/ShopButton_WorkerCapacity.h"
#include "workers/ShopButton_WorkerSpawn.h"
#include "workers/ShopButton_WorkerSpeed.h"
#include "workers/ShopPanel.h"
#include "workers/Worker.h"
#include "workers/WorkerStation.h"

// One entry of a worker's task list.
struct TaskPlan {
    enum Kind { Fetch, Deliver, Serve } kind = Fetch;
    BuildingType building = BuildingType::Factory_1;  // Deliver
    float radiusMultiplier = 0.5f;                    // Fetch
    bool lookAtSource = true;                         // Fetch

    static TaskPlan FetchItems(float multiplier = 0.5f) { return {Fetch, BuildingType::Factory_1, multiplier, true}; }
    static TaskPlan DeliverTo(BuildingType b) { return {Deliver, b, 0.5f, true}; }
    static TaskPlan ServeCustomers() { return {Serve, BuildingType::Factory_1, 0.5f, true}; }
};

struct WorkerPlan {
    std::string name = "Worker";
    ItemType item = ItemType::Bean_red;
    std::vector<int> capacity{4, 6, 8};  // of the slot its item goes in
    std::vector<int> otherCapacity{0};   // of the other slot
    std::vector<float> speeds{3.0f, 4.0f};
    std::vector<TaskPlan> tasks{TaskPlan::FetchItems(), TaskPlan::DeliverTo(BuildingType::Factory_1)};
    bool canGetFruit = true;
    float pickUpRadius = 0.6f;
};

// A building's tag with its two points, and what stands at them.
struct Building {
    BuildingTag* tag = nullptr;
    Container_Grid* intake = nullptr;    // at the delivery point
    ItemSpawner_grid* output = nullptr;  // at the load point, when asked for
};

class WorkerTest : public TreeTest {
protected:
    static constexpr float kFloorHalf = 15.0f;  // metres: the floor spans -15 .. 15 along x and z

    std::unique_ptr<ItemTypeData> catalogue;
    Item* brown = nullptr;
    Item* cup = nullptr;
    AnimatorController* workerAnim = nullptr;
    AnimationClip* panelOpen = nullptr;
    AnimationClip* panelClose = nullptr;

    void SetUp() override {
        TreeTest::SetUp();
        UseLevelLayers();
        Pool::InitPool();
        Random::Seed(7);
        LevelLoad::OnSaveData.Clear();
        LevelLoad::OnPermanantSaveData.Clear();
        UIManager::OnCashUpdate.Clear();
        UIManager::Instance = nullptr;
        CameraFocusManager::Instance = nullptr;
        CameraController::Instance = nullptr;
        ResetWorkerStatics();
        CustomerManager::Instance = nullptr;
        CustomerSpawner::TotalSeatCount = 0;
        TutorialManager::IsInTutorial = false;
        bean->gameObject()->SetLayer(Layers::NameToLayer("Item"));
        brown = ItemTemplate("Bean_brown", ItemType::Bean_brown, ItemCarryType::Back);
        cup = ItemTemplate("Cup", ItemType::Cup, ItemCarryType::Hand);
        catalogue = std::make_unique<ItemTypeData>();
        catalogue->SetName("Items");
        catalogue->RawData = {{ItemType::Bean_red, ItemCarryType::Back, bean, {}},
                              {ItemType::Bean_brown, ItemCarryType::Back, brown, {}},
                              {ItemType::Cup, ItemCarryType::Hand, cup, {}}};
        AnimationClip* swing = Clip("Worker_Swing", 0.5f, true, "");
        swing->events = {ClipEvent{0.1f, "ActivateCol", Value(1), {}}, ClipEvent{0.3f, "ActivateCol", Value(0), {}}};
        swing->Prepare();
        workerAnim = Load<AnimatorController>(R"({"name": "Worker",
          "parameters": [{"name": "IsRunning", "type": "Bool"}, {"name": "Offset", "type": "Float"}],
          "layers": [
            {"name": "Base", "states": [{"name": "Idle"}, {"name": "Run"}]},
            {"name": "Axe", "weight": 0, "defaultState": "Idle",
             "states": [{"name": "Idle"}, {"name": "Swing", "clip": {"asset": "Worker_Swing"}}]},
            {"name": "Carry", "weight": 0, "states": [{"name": "Hold"}]}]})");
        Load<AnimatorController>(R"({"name": "Walker",
          "parameters": [{"name": "IsRunning", "type": "Bool"}, {"name": "Seat", "type": "Trigger"},
                         {"name": "Drink", "type": "Trigger"}, {"name": "Seated", "type": "Bool"}],
          "layers": [{"name": "Base", "states": [{"name": "Idle"}]}]})");
        panelOpen = Clip("WorkerPanel_open", 0.3f, false, "");
        panelClose = Clip("WorkerPanel_close", 0.3f, false, "Deactive");
    }
    void TearDown() override {
        TreeTest::TearDown();
        Pool::InitPool();
        LevelLoad::OnSaveData.Clear();
        LevelLoad::OnPermanantSaveData.Clear();
        UIManager::OnCashUpdate.Clear();
        UIManager::Instance = nullptr;
        ResetWorkerStatics();
        Layers::Reset();
        catalogue.reset();
    }

    static void ResetWorkerStatics() {
        BuildingTag::Buildings.reset();
        WorkerStation::Instance = nullptr;
        ShopPanel::Instance = nullptr;
        WorkerStation::WorkerCapacityLevel = 0;
        WorkerStation::WorkerSpeedLevel = 0;
        WorkerStation::OnWorkerCapacityUpgrade.Clear();
        WorkerStation::OnWorkerSpeedUpgrade.Clear();
    }

    // The layer names and the pairs that never meet, as levels/settings.json lists them.
    static void UseLevelLayers() {
        Layers::Reset();
        const char* names[] = {"Default", "TransparentFX", "Ignore Raycast", "Ground", "Water", "UI", "Player", "Item",
                               "Worker", "Customer", "Area", "Tree", "Car", "Obstacle", "PickUp"};
        for (int i = 0; i < int(std::size(names)); ++i) Layers::SetName(i, names[i]);
        const std::pair<const char*, const char*> ignored[] = {
            {"Item", "Item"},     {"Item", "Player"},   {"Item", "Worker"},   {"Item", "Customer"},
            {"Player", "Customer"}, {"Worker", "Customer"}, {"Player", "Worker"}};
        for (auto [a, b] : ignored) Layers::SetCollides(Layers::NameToLayer(a), Layers::NameToLayer(b), false);
        const int pickUp = Layers::NameToLayer("PickUp");
        for (int i = 0; i < int(std::size(names)); ++i)
            if (i != Layers::NameToLayer("Item")) Layers::SetCollides(pickUp, i, false);
    }
    static int Layer(const char* name) { return Layers::NameToLayer(name); }

    template <class A>
    A* Load(const std::string& json) {
        Value v;
        std::string error;
        if (!Value::ParseJson(json, v, error)) {
            ADD_FAILURE() << "bad JSON in the test: " << error;
            return nullptr;
        }
        auto a = std::make_unique<A>();
        ReadContext ctx;
        ctx.file = "test.json";
        ctx.resolveAsset = [this](const std::string& name) -> Object* { return FindAsset(name); };
        A::StaticType().ReadFields(a.get(), v, ctx, {"type", "name"});
        for (const auto& p : ctx.problems) ADD_FAILURE() << p;
        a->OnLoaded();
        return Own(std::move(a), v["name"].AsString());
    }
    Asset* FindAsset(const std::string& name) {
        for (auto& a : assets)
            if (a->Name() == name) return a.get();
        return nullptr;
    }

    Item* ItemTemplate(const std::string& name, ItemType type, ItemCarryType carry) {
        GameObject* go = GameObject::CreateDetached(name);
        go->SetTag("Item");
        go->SetLayer(Layer("Item"));
        templates.push_back(go);
        auto* item = go->AddComponent<Item>();
        item->Type = type;
        item->CarryType = carry;
        item->MoveDuration = 0.2f;
        go->AddComponent<SphereCollider>()->radius = 0.15f;
        go->AddComponent<Rigidbody>()->isKinematic = true;
        return item;
    }

    // A walkable floor on the "Ground" layer with its top at y = 0, baked at once; `tune`
    // sets the surface up further before the bake.
    NavMeshSurface* WalkableFloor(const std::function<void(NavMeshSurface&)>& tune = {}) {
        GameObject* go = GameObject::Create("Floor");
        go->SetLayer(Layer("Ground"));
        go->transform()->SetPosition({0, -0.5f, 0});
        go->AddComponent<BoxCollider>()->size = {2 * kFloorHalf, 1, 2 * kFloorHalf};
        auto* surface = GameObject::Create("Navigation")->AddComponent<NavMeshSurface>();
        surface->layers = {"Ground"};
        if (tune) tune(*surface);
        EXPECT_TRUE(surface->Bake());
        return surface;
    }

    // The template, detached as the loader keeps templates; its copies come from its pool.
    template <class W = Worker>
    W* WorkerTemplate(const WorkerPlan& plan = {}) {
        GameObject* root = GameObject::CreateDetached(plan.name);
        templates.push_back(root);
        root->SetLayer(Layer("Worker"));
        root->AddComponent<Rigidbody>()->isKinematic = true;
        auto* body = root->AddComponent<CapsuleCollider>();
        body->radius = 0.35f;
        body->height = 1.8f;
        body->center = {0, 0.9f, 0};
        auto* agent = root->AddComponent<NavAgent>();
        agent->radius = 0.35f;
        agent->acceleration = 40;

        GameObject* graphics = GameObject::CreateDetached("Graphics");
        graphics->transform()->SetParent(root->transform(), false);
        auto* anim = graphics->AddComponent<Animator>();
        anim->controller = workerAnim;
        GameObject* stick = GameObject::CreateDetached("Stick");
        stick->transform()->SetParent(graphics->transform(), false);
        stick->transform()->SetLocalPosition({0.4f, 1.0f, 0.5f});
        stick->SetActive(false);
        auto* hitVolume = stick->AddComponent<BoxCollider>();
        hitVolume->isTrigger = true;
        hitVolume->size = {0.4f, 0.4f, 1.2f};
        auto* hit = stick->AddComponent<TreeHit>();
        hit->DropCount = 2;
        graphics->AddComponent<AnimEventManager>()->Stick = hit;

        auto* backLayout = Child(root, "Back")->AddComponent<CarryData_Column>();
        backLayout->CarryType = ItemCarryType::Back;
        backLayout->ColumnCount = 3;
        backLayout->transform()->SetLocalPosition({0, 1, -0.4f});
        auto* handLayout = Child(root, "Hand")->AddComponent<CarryData_Line>();
        handLayout->CarryType = ItemCarryType::Hand;
        handLayout->ColumnMax = 6;
        handLayout->transform()->SetLocalPosition({0, 1, 0.5f});
        const bool inHands = catalogue->GetCarryType(plan.item) == ItemCarryType::Hand;
        (inHands ? handLayout->CapacityLevels : backLayout->CapacityLevels) = plan.capacity;
        (inHands ? backLayout->CapacityLevels : handLayout->CapacityLevels) = plan.otherCapacity;

        GameObject* pickUp = Child(root, "PickUp");
        pickUp->SetLayer(Layer("PickUp"));
        auto* sphere = pickUp->AddComponent<SphereCollider>();
        sphere->isTrigger = true;
        sphere->radius = plan.pickUpRadius;
        sphere->center = {0, 0.5f, 0};
        pickUp->AddComponent<PickUpVolume>();

        auto* worker = root->AddComponent<W>();
        hit->Host = worker;
        worker->SpeedLevels = plan.speeds;
        worker->TargetItemType = plan.item;
        worker->TypeData = catalogue.get();
        worker->CanAutoDeplete = true;
        worker->Anim = anim;
        worker->CanGetFruit = plan.canGetFruit;
        worker->Stick = stick;
        worker->RawCarryDatas = {backLayout, handLayout};
        for (const TaskPlan& t : plan.tasks) {
            if (t.kind == TaskPlan::Fetch) {
                auto* fetch = root->AddComponent<AITask_GetItem>();
                fetch->CollectCol = sphere;
                fetch->RadiousMultiplier = t.radiusMultiplier;
                fetch->LookAtSource = t.lookAtSource;
                worker->Tasks.push_back(fetch);
            } else if (t.kind == TaskPlan::Deliver) {
                auto* deliver = root->AddComponent<AITask_Deliver2Factory>();
                deliver->TargetFactory = t.building;
                worker->Tasks.push_back(deliver);
            } else {
                worker->Tasks.push_back(root->AddComponent<AITask_Deliver2Customer>());
            }
        }
        return worker;
    }
    static GameObject* Child(GameObject* parent, const std::string& name) {
        GameObject* go = GameObject::CreateDetached(name);
        go->transform()->SetParent(parent->transform(), false);
        return go;
    }

    // A worker hired from `tmpl` at `at`, at capacity and speed level 0.
    template <class W>
    static W* Hire(W* tmpl, Vec3 at) {
        W* w = dynamic_cast<W*>(tmpl->Create(at));
        if (!w) return nullptr;
        w->SetCapacityLevel(0);
        w->SetSpeedLevel(0);
        return w;
    }

    // A tagged building: its delivery point with a grid intake of `intakeType` on the
    // "Area" layer, its load point (optionally with a grid of `products` cups ready).
    Building MakeBuilding(BuildingType type, Vec3 deliverAt, Vec3 loadAt, ItemType intakeType = ItemType::Bean_red,
                          int products = 0) {
        Building b;
        GameObject* root = GameObject::Create(EnumName(type));
        root->SetActive(false);
        GameObject* deliver = GameObject::Create("DeliverPoint", root->transform());
        deliver->transform()->SetPosition(deliverAt);
        GameObject* load = GameObject::Create("LoadPoint", root->transform());
        load->transform()->SetPosition(loadAt);

        GameObject* in = GameObject::Create("Intake", root->transform());
        in->SetLayer(Layer("Area"));
        in->transform()->SetPosition(deliverAt);
        auto* volume = in->AddComponent<BoxCollider>();
        volume->isTrigger = true;
        volume->size = {2, 2, 2};
        volume->center = {0, 1, 0};
        b.intake = in->AddComponent<Container_Grid>();
        b.intake->Type = intakeType;
        b.intake->DepleteRate = 0.1f;
        b.intake->TypeData = catalogue.get();
        b.intake->DefaultMaxAmount = 24;
        b.intake->CellsCount = {3, 4, 2};
        b.intake->Size = {0.3f, 0.3f, 0.3f};

        b.tag = root->AddComponent<BuildingTag>();
        b.tag->Type = type;
        b.tag->DeliverPoint = deliver->transform();
        b.tag->LoadPoint = load->transform();
        root->SetActive(true);
        if (products > 0) b.output = CupShelf(loadAt, products);
        return b;
    }

    // A grid of cups lying ready at `at` (a factory's output).
    ItemSpawner_grid* CupShelf(Vec3 at, int count) {
        GameObject* go = GameObject::Create("Output");
        go->transform()->SetPosition(at);
        auto* s = go->AddComponent<ItemSpawner_grid>();
        s->TargetItem = cup;
        s->Cells = {3, 1, 3};
        s->Size = {0.3f, 0.3f, 0.3f};
        s->StartPoint = {-0.3f, 0, 0.3f};
        s->DefaultMaxIndex = 9;
        s->Initiate();
        for (int i = 0; i < count; ++i) s->Spawn(false);
        return s;
    }

    // A tree's trigger volume alone, a static box tagged "Tree".
    static Collider* TreeVolume(Vec3 at, Vec3 size = {2, 2, 2}) {
        GameObject* go = GameObject::Create("Tree volume");
        go->SetTag("Tree");
        go->SetLayer(Layers::NameToLayer("Tree"));
        go->transform()->SetPosition(at);
        auto* box = go->AddComponent<BoxCollider>();
        box->isTrigger = true;
        box->size = size;
        return box;
    }

    // A tree that has come alive with a bean on each of its points.
    Tree* LiveTree(Vec3 at, int points = 5) {
        TreeShape shape;
        shape.position = at;
        shape.points = points;
        Tree* tree = MakeTree(shape);
        tree->Activate(false);
        return tree;
    }

    // Steps frames until `done` holds (at most `limit` frames); true if it did.
    template <class F>
    static bool FramesUntil(F done, int limit = 1200) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            Frames(1);
        }
        return done();
    }

    static float Ground(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }
    static float LayerWeight(Worker* w, int layer) { return w->Anim->GetLayerWeight(layer); }
    static bool Running(Worker* w) { return w->Anim->GetBool("IsRunning"); }

    // ---- customers

    // The manager of the customer flow, with the exit leaving customers walk to.
    static CustomerManager* Customers(Vec3 exitAt = {0, 0, -14}) {
        GameObject* go = GameObject::Create("Customers");
        go->SetActive(false);
        GameObject* exit = GameObject::Create("Exit", go->transform());
        exit->transform()->SetPosition(exitAt);
        auto* manager = go->AddComponent<CustomerManager>();
        manager->CustomerExit = exit->transform();
        go->SetActive(true);
        return manager;
    }
    // A walking customer's template ordering `cups` cups: its buy area reaches 2.5 m round
    // it (serving workers stop within 2 m) and takes a cup every `rate` seconds. It drinks
    // long enough never to pay within a test.
    Customer_Person* CustomerTemplate(int cups, float rate = 0.1f) {
        GameObject* go = GameObject::CreateDetached("Customer");
        templates.push_back(go);
        go->SetLayer(Layer("Customer"));
        auto* agent = go->AddComponent<NavAgent>();
        agent->radius = 0.3f;
        agent->stoppingDistance = 0.1f;
        agent->acceleration = 20;
        auto* person = go->AddComponent<Customer_Person>();
        person->Anim = go->AddComponent<Animator>();
        person->Anim->controller = static_cast<AnimatorController*>(FindAsset("Walker"));
        person->Items = {{ItemType::Cup, cups}};
        person->MoneyAmount = 12;
        person->ConsumeDuration = 60;
        person->MoveSpeed = 4;
        person->RotateSpeed = 10;
        person->ItemData = catalogue.get();
        GameObject* body = Child(go, "Body");
        person->Graphic = body->transform();
        person->Renderer = body->AddComponent<MeshRenderer>();
        GameObject* drink = Child(go, "DrinkPoint");
        drink->transform()->SetLocalPosition({0, 1, 0.4f});
        GameObject* buy = Child(go, "BuyArea");
        buy->SetLayer(Layer("Area"));
        buy->SetActive(false);
        auto* volume = buy->AddComponent<BoxCollider>();
        volume->isTrigger = true;
        volume->size = {5, 2, 5};
        volume->center = {0, 1, 0};
        auto* area = buy->AddComponent<UpgradeArea>();
        area->DepleteRate = rate;
        area->ResourceCollectPoint = drink->transform();
        area->UnlockTarget = person;
        person->BuyArea = area;
        return person;
    }
    // A seat at `at` facing +z; it offers itself to the manager when it starts.
    static CustomerPoint* CustomerSeat(Vec3 at) {
        GameObject* go = GameObject::Create("Seat");
        go->SetActive(false);
        go->transform()->SetPosition(at);
        GameObject* pos = GameObject::Create("SeatPos", go->transform());
        auto* seat = go->AddComponent<CustomerPoint>();
        seat->SeatPos = pos->transform();
        go->SetActive(true);
        return seat;
    }
    // A customer from `tmpl` sent to `seat` (free, and started) from a metre south of it;
    // returns once it sits and waits for its order.
    static Customer_Person* Seated(Customer_Person* tmpl, CustomerManager* manager, CustomerPoint* seat) {
        Frames(1);  // the seat has registered
        auto* c = dynamic_cast<Customer_Person*>(tmpl->Create(nullptr, seat->transform()->Position() + Vec3{0, 0, -1}));
        manager->AddCustomer(c);
        EXPECT_TRUE(FramesUntil([&] { return c->CurrentSeat && !c->Walking(); })) << "the customer never sat down";
        return c;
    }
    static bool Waiting(CustomerManager* m, Customer_Person* c) {
        return std::find(m->WaitingCustomers.begin(), m->WaitingCustomers.end(), c) != m->WaitingCustomers.end();
    }

    // ---- the station, its shop and the HUD

    struct Shop {
        UIManager* hud = nullptr;
        WorkerStation* station = nullptr;
        ShopPanel* panel = nullptr;
        Image* bar = nullptr;
        GameObject* glow = nullptr;
        Transform* spawn = nullptr;
        std::vector<ShopButton*> buttons;
        std::vector<GameObject*> pages;
    };

    // A button of kind T on `page`: its buy control, price label and tick.
    template <class T>
    T* ShopItem(GameObject* page, const std::string& name, std::vector<int> costs, int maxLevel) {
        GameObject* go = GameObject::Create(name, page->transform());
        go->SetActive(false);
        GameObject* buy = GameObject::Create("Buy", go->transform());
        buy->AddComponent<Image>();
        GameObject* price = GameObject::Create("Price", go->transform());
        GameObject* tick = GameObject::Create("Tick", go->transform());
        tick->SetActive(false);
        T* button = go->AddComponent<T>();
        button->BuyBtn = buy->AddComponent<Button>();
        button->Cash_txt = price->AddComponent<Text>();
        button->Tick = tick;
        button->Costs = std::move(costs);
        button->MaxLevel = maxLevel;
        go->SetActive(true);
        return button;
    }

    // The station at `at` with a 2 m trigger volume on the "Area" layer and its glow, the
    // shop panel (hidden, a workers page and an upgrades page) and the HUD linking both, as
    // the level lays them out. Buttons are added to the panel by the caller before Start.
    Shop MakeShop(Vec3 at, std::vector<Worker*> prefabs, float openDuration = 1.2f, int cash = 0) {
        Shop s;
        Prefs::SetInt(UIManager::CashKey, cash);
        GameObject* st = GameObject::Create("WorkerStation");
        st->SetActive(false);
        st->SetLayer(Layer("Area"));
        st->transform()->SetPosition(at);
        auto* volume = st->AddComponent<BoxCollider>();
        volume->isTrigger = true;
        volume->size = {2, 2, 2};
        volume->center = {0, 1, 0};
        s.glow = GameObject::Create("Glow", st->transform());
        GameObject* spawn = GameObject::Create("SpawnPoint", st->transform());
        spawn->transform()->SetLocalPosition({0, 0, -3});
        s.spawn = spawn->transform();
        s.station = st->AddComponent<WorkerStation>();
        s.station->GlowObject = s.glow;
        s.station->col = volume;
        for (Worker* p : prefabs) s.station->WorkerPrefab.push_back(p);
        s.station->OpenDuration = openDuration;
        s.station->WorkerSpawnPos = s.spawn;
        s.station->TutorialCashAmount = 100;

        GameObject* hudRoot = GameObject::Create("HUD");
        hudRoot->SetActive(false);
        GameObject* barNode = GameObject::Create("Bar", hudRoot->transform());
        s.bar = barNode->AddComponent<Image>();
        s.bar->type = ImageType::Filled;
        s.bar->fillAmount = 0;
        s.station->FillBar = s.bar;

        GameObject* panelNode = GameObject::Create("Shop", hudRoot->transform());
        panelNode->SetActive(false);
        auto* clips = panelNode->AddComponent<ClipPlayer>();
        clips->playAutomatically = false;
        clips->clips = {panelOpen, panelClose};
        s.panel = panelNode->AddComponent<ShopPanel>();
        s.panel->TabSelectImg.name = "tab_on";
        s.panel->TabDeselectImg.name = "tab_off";
        for (const char* page : {"Workers", "Upgrades"}) {
            GameObject* tab = GameObject::Create(std::string(page) + "Tab", panelNode->transform());
            GameObject* content = GameObject::Create(page, panelNode->transform());
            s.panel->Tabs.push_back({tab->AddComponent<Image>(), content});
            s.pages.push_back(content);
        }

        s.hud = hudRoot->AddComponent<UIManager>();
        s.hud->Coin_txt = GameObject::Create("CashText", hudRoot->transform())->AddComponent<Text>();
        s.hud->workerPanel = s.panel;
        s.hud->Station = s.station;
        return s;
    }
    // Lists the buttons and wakes the station and the HUD (the station set up by the HUD when
    // it is created); their Start comes with the next frame.
    static void Open(Shop& s) {
        for (ShopButton* b : s.buttons) s.panel->AllButtons.push_back(b);
        s.station->gameObject()->SetActive(true);
        s.hud->gameObject()->SetActive(true);
    }

    // A body tagged "Player" on the "Player" layer, moved by hand in and out of volumes.
    static GameObject* PlayerBody(Vec3 at) {
        GameObject* go = GameObject::Create("Player");
        go->SetTag("Player");
        go->SetLayer(Layers::NameToLayer("Player"));
        go->transform()->SetPosition(at);
        go->AddComponent<Rigidbody>()->isKinematic = true;
        auto* capsule = go->AddComponent<CapsuleCollider>();
        capsule->radius = 0.35f;
        capsule->height = 1.8f;
        capsule->center = {0, 0.9f, 0};
        return go;
    }
};
