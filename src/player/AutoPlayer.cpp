#include "player/AutoPlayer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "customers/CashStack.h"
#include "customers/CustomerManager.h"
#include "customers/Customer_Person.h"
#include "customers/DriveThrough.h"
#include "customers/Tip.h"
#include "workers/ShopButton.h"
#include "tutorial/TutorialManager.h"
#include "tutorial/Tree_Tutorial.h"
#include "platform/render/SpriteRenderer.h"
#include "workers/ShopButton_WorkerSpawn.h"
#include "workers/ShopPanel.h"
#include "workers/WorkerStation.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "customers/UIManager.h"
#include "items/Item.h"
#include "platform/app/Engine.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/core/World.h"
#include "platform/data/Reflection.h"
#include "platform/input/Input.h"
#include "platform/input/ScriptedInput.h"
#include "platform/nav/NavMesh.h"
#include "platform/physics/Collider.h"
#include "platform/render/Camera.h"
#include "player/InputManager.h"
#include "player/JoyPad.h"
#include "player/PlayerController.h"
#include "production/Factory.h"
#include "production/Tree.h"
#include "spending/CashArea.h"
#include "spending/BuildArea.h"
#include "spending/UpgradeArea.h"
#include "stations/Container.h"
#include "stations/ItemSpawner.h"

REGISTER_COMPONENT(AutoPlayer)
void AutoPlayer::Reflect(TypeBuilder<AutoPlayer>& t) {
    t.Field("StickRadius", &AutoPlayer::StickRadius)
        .Field("WanderRadius", &AutoPlayer::WanderRadius)
        .Field("WalkSeconds", &AutoPlayer::WalkSeconds)
        .Field("PauseSeconds", &AutoPlayer::PauseSeconds)
        .Field("GiveUpSeconds", &AutoPlayer::GiveUpSeconds)
        .Field("StandSeconds", &AutoPlayer::StandSeconds);
}

namespace {
// Re-aiming the stick this often keeps a stroll on its line as the camera follows.
constexpr float kAimStep = 0.1f;
// How close to a corner of the planned walk counts as passing it, metres.
constexpr float kCornerReach = 0.45f;
// How often a stand looks whether it is still worth it, seconds.
constexpr float kStandCheck = 0.25f;
// A pile or a tree needs only a moment once the player is in: the pile empties on its own,
// the stick swings on its own.
constexpr float kPileStand = 0.6f;
constexpr float kTreeStand = 2.5f;
// Where to stand by a tree: beside the trunk on the camera's side, inside its volume.
constexpr float kTreeOffset = 1.1f;
// A load of beans every so often buys a machine's next level rather than feeding it.
constexpr int kLoadsPerUpgrade = 4;
constexpr int kShelfStock = 3;  // cups: one car's order

float Flat(Vec3 a, Vec3 b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

bool Shown(const Component* c) { return c && c->gameObject()->ActiveInHierarchy(); }
}  // namespace

void AutoPlayer::Start() {
    if (!Engine::Autoplay()) return;
    script_ = std::make_shared<ScriptedInput>();
    Input::SetBackend(script_);
    waiting_.reserve(kWaitingReserved);
    home_ = PlayerPosition();
    // The shop's close control: the button whose click closes the worker menu.
    for (Button* b : World::FindObjectsOfType<Button>(true))
        for (const MethodBinding& binding : b->onClick.bindings)
            if (binding.method == "OpenWorkerMenu") closeButton_ = b;
    StartRoutine(Play());
}

// ---- reading the shop ------------------------------------------------------------------

Vec3 AutoPlayer::PlayerPosition() const {
    PlayerController* player = PlayerController::Instance.Get();
    return player ? player->transform()->Position() : home_;
}

Vec3 AutoPlayer::VolumeCentre(const Component& c) {
    // Walked in place: asked for every pile and tip each look, a list made here would be a
    // heap allocation a frame.
    for (const auto& comp : c.gameObject()->Components())
        if (auto* col = dynamic_cast<Collider*>(comp.get()); col && col->isTrigger)
            return col->transform()->TransformPoint(col->center);
    return c.transform()->Position();
}

bool AutoPlayer::OutputFull(ItemType type) {
    World::FindObjectsOfType(factories_);
    for (Factory* f : factories_) {
        ItemSpawner* out = f->Spawner.Get();
        if (out && out->TargetItem && out->TargetItem->Type == type && !out->HasSpace()) return true;
    }
    return false;
}

template <class T, class Spot>
T* AutoPlayer::Nearest(const std::vector<T*>& candidates, Spot spot, Vec3& where) const {
    const Vec3 from = PlayerPosition();
    T* best = nullptr;
    float closest = std::numeric_limits<float>::max();
    for (T* c : candidates) {
        Vec3 at;
        if (!c || !spot(c, at)) continue;
        const float d = Flat(from, at);
        if (d < closest) {
            closest = d;
            best = c;
            where = at;
        }
    }
    return best;
}

bool AutoPlayer::FindPile(Goal& g) {
    Vec3 at;
    World::FindObjectsOfType(piles_);
    CashStack* pile = Nearest(
        piles_,
        [](CashStack* p, Vec3& spot) {
            spot = VolumeCentre(*p);
            return p->NoteCount() > 0 && !p->IsDepleting();
        },
        at);
    if (pile) g = {Intent::CollectPile, at, 0.3f, true, pile};
    return pile != nullptr;
}

bool AutoPlayer::FindPayment(Goal& g) {
    UIManager* wallet = UIManager::Instance.Get();
    if (!wallet) return false;
    Vec3 at;
    World::FindObjectsOfType(areas_);
    CashArea* area = Nearest(
        areas_,
        [wallet](CashArea* a, Vec3& spot) {
            spot = VolumeCentre(*a);
            return !a->Closed && a->CalculateAmount > 0 && wallet->HasCash(a->CalculateAmount);
        },
        at);
    if (area) g = {Intent::Pay, at, 0.35f, true, area};
    return area != nullptr;
}

bool AutoPlayer::FindDelivery(Goal& g) {
    PlayerController* player = PlayerController::Instance.Get();
    if (!player) return false;
    World::FindObjectsOfType(factories_);
    intakes_.clear();
    for (Factory* f : factories_) intakes_.push_back(f->ResourceContainer.Get());
    // The drive-through's cup shelf takes cups exactly as an intake takes beans.
    if (DriveThrough* window = DriveThrough::Instance.Get()) intakes_.push_back(window->CupContainer.Get());
    Vec3 at;
    Container* intake = Nearest(
        intakes_,
        [player](Container* c, Vec3& spot) {
            spot = VolumeCentre(*c);
            return Shown(c) && c->HasSpace() && player->ItemCount(c->Type) > 0;
        },
        at);
    if (intake) g = {Intent::Deliver, at, 0.35f, true, intake};
    return intake != nullptr;
}

namespace {
// The player holds something the area still asks for.
bool CanGive(const PlayerController& player, const SpendArea& area) {
    for (const auto& [type, count] : area.RequiredItems_dict)
        if (count > 0 && player.ItemCount(type) > 0) return true;
    return false;
}
}  // namespace

bool AutoPlayer::FindUpgrade(Goal& g) {
    PlayerController* player = PlayerController::Instance.Get();
    if (!player) return false;
    World::FindObjectsOfType(factories_);
    for (Factory* f : factories_) {
        UpgradeArea* area = f->Area.Get();
        Container* intake = f->ResourceContainer.Get();
        // Beans go to the machine first; once it has a good stock, or every few loads, a load
        // buys its next level instead.
        const bool stocked = intake && intake->StackSize() * 2 >= intake->MaxAmount;
        if (!Shown(area) || (!stocked && loadsSinceUpgrade_ < kLoadsPerUpgrade)) continue;
        if (CanGive(*player, *area)) {
            g = {Intent::Upgrade, VolumeCentre(*area), 0.35f, true, area};
            return true;
        }
    }
    // Something to build with beans takes a load now and then, like an upgrade.
    if (loadsSinceUpgrade_ < kLoadsPerUpgrade) return false;
    World::FindObjectsOfType(builds_);
    for (BuildArea* area : builds_)
        if (Shown(area) && CanGive(*player, *area)) {
            g = {Intent::Upgrade, VolumeCentre(*area), 0.35f, true, area};
            return true;
        }
    return false;
}

bool AutoPlayer::FindPickUp(Goal& g, bool cups) {
    PlayerController* player = PlayerController::Instance.Get();
    if (!player) return false;
    Vec3 at;
    World::FindObjectsOfType(items_);
    Item* item = Nearest(
        items_,
        [player, cups](Item* i, Vec3& spot) {
            // A volume that is on marks an item a carrier can take: in a slot or on the floor.
            Collider* col = i->Col.Get();
            spot = i->transform()->Position();
            return col && col->Enabled() && (i->Type == ItemType::Cup) == cups &&
                   player->HasStoreSpace(i->CarryType) && spot.y < 1.5f;  // higher: still falling from a tree
        },
        at);
    if (item) g = {Intent::Pick, at, 0.35f, false, item};
    return item != nullptr;
}

bool AutoPlayer::FindTree(Goal& g) {
    PlayerController* player = PlayerController::Instance.Get();
    // With cups in the hands the stick stays away.
    if (!player || !player->HasStoreSpace(ItemCarryType::Back) || player->HasCarryType(ItemCarryType::Hand))
        return false;
    trees_.clear();
    for (const Ref<Tree>& ref : Tree::FruitTrees) trees_.push_back(ref.Get());
    Vec3 at;
    Tree* tree = Nearest(
        trees_,
        [](Tree* t, Vec3& spot) {
            spot = t->transform()->Position() + Vec3(0, 0, -kTreeOffset);
            return Shown(t) && !t->CurrentItems.empty();
        },
        at);
    if (tree) g = {Intent::Shake, at, 0.35f, true, tree};
    return tree != nullptr;
}

bool AutoPlayer::FindCustomer(Goal& g) {
    PlayerController* player = PlayerController::Instance.Get();
    CustomerManager* manager = CustomerManager::Instance.Get();
    if (!player || !manager || player->ItemCount(ItemType::Cup) == 0) return false;
    waiting_.clear();
    for (const Ref<Customer_Person>& c : manager->WaitingCustomers) waiting_.push_back(c.Get());
    // A VIP is served first (it tips), then whoever is nearest.
    Vec3 at;
    Customer_Person* customer = nullptr;
    for (const bool vip : {true, false}) {
        customer = Nearest(
            waiting_,
            [vip](Customer_Person* c, Vec3& spot) {
                UpgradeArea* buy = c->BuyArea.Get();
                spot = c->transform()->Position();
                return c->VIP == vip && Shown(buy);
            },
            at);
        if (customer) break;
    }
    if (customer) g = {Intent::Serve, at, 0.8f, true, customer->BuyArea.Get()};
    return customer != nullptr;
}

bool AutoPlayer::FindShelf(Goal& g) {
    // A car at the window waits on the cup shelf, and it pays best: it goes before the tables.
    PlayerController* player = PlayerController::Instance.Get();
    DriveThrough* window = DriveThrough::Instance.Get();
    Container* shelf = window ? window->CupContainer.Get() : nullptr;
    // One car's order on the shelf is enough: the next cups go to the tables, or cars
    // coming one after another would starve them.
    if (!player || !Shown(shelf) || window->ArrivedCustomers.empty() || !shelf->HasSpace() ||
        shelf->StackSize() >= kShelfStock || player->ItemCount(ItemType::Cup) == 0)
        return false;
    g = {Intent::Deliver, VolumeCentre(*shelf), 0.35f, true, shelf};
    return true;
}

bool AutoPlayer::FindTip(Goal& g) {
    World::FindObjectsOfType(tips_);
    Vec3 at;
    Tip* tip = Nearest(
        tips_,
        [](Tip* t, Vec3& spot) {
            spot = t->transform()->Position();
            return spot.y < 1.0f;  // landed, or about to
        },
        at);
    if (tip) g = {Intent::Tip, at, 0.3f, false, tip};
    return tip != nullptr;
}

ShopButton* AutoPlayer::Affordable() {
    ShopPanel* shop = ShopPanel::Instance.Get();
    UIManager* wallet = UIManager::Instance.Get();
    if (!shop || !wallet) return nullptr;
    // Saving for the next area comes first: only what is left over above its price is spent.
    int budget = wallet->CoinAmount;
    World::FindObjectsOfType(areas_);
    int cheapest = std::numeric_limits<int>::max();
    for (CashArea* a : areas_)
        if (!a->Closed && a->CalculateAmount > 0) cheapest = std::min(cheapest, a->CalculateAmount);
    if (cheapest != std::numeric_limits<int>::max()) budget -= cheapest;
    for (const Ref<ShopButton>& ref : shop->AllButtons) {
        ShopButton* b = ref.Get();
        if (!b || b->IsMaxed) continue;
        // The first worker of each kind pays for itself soonest: it is hired as soon as it can be.
        auto* hire = dynamic_cast<ShopButton_WorkerSpawn*>(b);
        const bool first = hire && hire->WorkerIndex == 0;
        if (b->Cost() <= (first ? wallet->CoinAmount : budget)) return b;
    }
    return nullptr;
}

bool AutoPlayer::FindShop(Goal& g) {
    WorkerStation* station = WorkerStation::Instance.Get();
    // The station's volume is off until the tutorial lets the player in.
    if (!Shown(station) || !station->col || !station->col->Enabled() || !Affordable()) return false;
    g = {Intent::Shop, VolumeCentre(*station), 0.35f, true, station};
    return true;
}

bool AutoPlayer::FindTutorial(Goal& g) {
    if (!TutorialManager::IsInTutorial) return false;
    if (!tutorial_) tutorial_ = World::FindObjectOfType<TutorialManager>();
    TutorialManager* manager = tutorial_.Get();
    // Only a pointer on show says where to go; while a step waits (for cash), play on.
    SpriteRenderer* marker = manager ? manager->AreaObject.Get() : nullptr;
    auto* step = manager ? dynamic_cast<Component*>(manager->CurrentStep.Get()) : nullptr;
    if (!marker || !step || !marker->gameObject()->ActiveInHierarchy()) return false;
    Vec3 at = marker->transform()->Position();
    Intent intent = Intent::Tutorial;
    // A step that takes items from the player: without them, playing on fetches them first.
    PlayerController* player = PlayerController::Instance.Get();
    if (auto* intake = dynamic_cast<Container*>(step); intake && player && player->ItemCount(intake->Type) == 0)
        return false;
    if (dynamic_cast<Customer_Person*>(step) && player && player->ItemCount(ItemType::Cup) == 0) return false;
    if (dynamic_cast<Tree_Tutorial*>(step)) {
        // The marker sits on the trunk: stand beside it, inside the crown's reach.
        at = step->transform()->Position() + Vec3(0, 0, -kTreeOffset);
    } else if (dynamic_cast<WorkerStation*>(step)) {
        intent = Intent::Shop;  // open the shop, then close it
    }
    g = {intent, at, 0.35f, true, step};
    return true;
}

bool AutoPlayer::CustomerWaiting() {
    CustomerManager* manager = CustomerManager::Instance.Get();
    if (manager && !manager->WaitingCustomers.empty()) return true;
    DriveThrough* window = DriveThrough::Instance.Get();
    return window && !window->ArrivedCustomers.empty();
}

bool AutoPlayer::CupsWanted() {
    if (CustomerManager* manager = CustomerManager::Instance.Get(); manager && manager->HasCustomer()) return true;
    DriveThrough* window = DriveThrough::Instance.Get();
    Container* shelf = window ? window->CupContainer.Get() : nullptr;
    return (Shown(shelf) && shelf->HasSpace()) || OutputFull(ItemType::Cup);
}

AutoPlayer::Goal AutoPlayer::Choose() {
    Goal g;
    if (FindTutorial(g)) return g;
    if (FindPile(g) || FindTip(g) || FindPayment(g) || FindShop(g) || FindShelf(g) || FindCustomer(g)) return g;
    // Somebody waiting for a cup is money: made cups go to them before beans go anywhere.
    if (CustomerWaiting() && FindPickUp(g, true)) return g;
    if (FindUpgrade(g) || FindDelivery(g) || FindPickUp(g, false)) return g;
    // Cups fill the hands and keep the stick away from the trees: take them while somebody
    // wants them (or a machine stands still for a full shelf), else shake the trees.
    if (CupsWanted() && FindPickUp(g, true)) return g;
    if (FindTree(g)) return g;
    const Vec2 r = Random::InsideUnitCircle() * WanderRadius;
    return {Intent::Wander, home_ + Vec3(r.x, 0, r.y), 0.4f, false, nullptr};
}

bool AutoPlayer::StillWorthStanding() const {
    PlayerController* player = PlayerController::Instance.Get();
    Component* what = goal_.what.Get();
    if (!player || !Shown(what)) return false;
    switch (goal_.intent) {
        case Intent::Pay: {
            auto* area = static_cast<CashArea*>(what);
            UIManager* wallet = UIManager::Instance.Get();
            return !area->Closed && area->CalculateAmount > 0 && wallet && wallet->CoinAmount > 0;
        }
        case Intent::Deliver: {
            auto* intake = static_cast<Container*>(what);
            return intake->HasSpace() && player->ItemCount(intake->Type) > 0;
        }
        case Intent::Upgrade:
            return CanGive(*player, *static_cast<SpendArea*>(what));
        case Intent::Shake: {
            auto* tree = static_cast<Tree*>(what);
            return player->HasStoreSpace(ItemCarryType::Back) && (!tree->CurrentItems.empty() || tree->IsShaking());
        }
        case Intent::Serve: {
            auto* buy = static_cast<UpgradeArea*>(what);
            auto it = buy->RequiredItems_dict.find(ItemType::Cup);
            return it != buy->RequiredItems_dict.end() && it->second > 0 && player->ItemCount(ItemType::Cup) > 0;
        }
        case Intent::Tutorial: {
            // Until the step is done (the pointer moves on).
            TutorialManager* manager = tutorial_.Get();
            return manager && dynamic_cast<Component*>(manager->CurrentStep.Get()) == what;
        }
        case Intent::Shop: {
            // Stand until the bar fills and the shop opens.
            ShopPanel* shop = ShopPanel::Instance.Get();
            return !(shop && shop->gameObject()->ActiveInHierarchy());
        }
        case Intent::CollectPile:
            return static_cast<CashStack*>(what)->IsDepleting();
        default:
            return false;
    }
}

// ---- playing through the pointer -------------------------------------------------------

Vec2 AutoPlayer::StickDirectionTo(Vec3 world) const {
    PlayerController* player = PlayerController::Instance.Get();
    Vec3 w = world - PlayerPosition();
    w.y = 0;
    if (w.SqrMagnitude() < 1e-6f) return {0, 1};
    w = w.Normalized();
    // The player runs along flat(camera right * x + camera forward * y) for a stick (x, y):
    // solve that for the direction wanted.
    Transform* cam = player ? player->camTransfrom.Get() : nullptr;
    if (!cam) return {w.x, w.z};
    Vec3 r = cam->Right(), f = cam->Forward();
    r.y = 0;
    f.y = 0;
    const float det = r.x * f.z - r.z * f.x;
    if (std::fabs(det) < 1e-6f) return {w.x, w.z};
    const Vec2 d{(w.x * f.z - w.z * f.x) / det, (r.x * w.z - r.z * w.x) / det};
    return d.Normalized();
}

Vec2 AutoPlayer::FingerFor(Vec2 direction) const {
    // The floating pad trails a finger that goes beyond its ring, and the stick then reads
    // from where the pad has got to: keep the finger inside the ring, measured from the pad.
    Vec2 base = centre_;
    float radius = StickRadius;
    InputManager* input = InputManager::Instance.Get();
    if (JoyPad* pad = input ? input->Pad.Get() : nullptr) {
        if (input->Touched) base = {pad->Position().x, pad->Position().y};
        if (pad->HandleRange > 0) radius = std::min(radius, pad->HandleRange * 0.8f);
    }
    return base + direction * radius;
}

Routine AutoPlayer::WalkTo(Vec3 target, float reach) {
    walkArrived_ = false;
    // The planned walk round the machines and trees; without a mesh, a straight line.
    path_.clear();
    if (NavMesh::CalculatePath(PlayerPosition(), target, path_) == NavPathStatus::Invalid || path_.empty())
        path_.push_back(target);
    path_.back() = target;
    size_t corner = path_.size() > 1 ? 1 : 0;
    script_->PointerDown(centre_);
    co_await Wait::NextFrame();
    const float started = Time::GameTime();
    while (Time::GameTime() - started < GiveUpSeconds) {
        const Vec3 at = PlayerPosition();
        if (Flat(at, target) < reach) {
            walkArrived_ = true;
            break;
        }
        while (corner + 1 < path_.size() && Flat(at, path_[corner]) < kCornerReach) ++corner;
        // Aimed every frame: at full stick the player covers a reach in two or three frames.
        script_->PointerMove(FingerFor(StickDirectionTo(path_[corner])));
        co_await Wait::NextFrame();
    }
    script_->PointerUp(FingerFor(StickDirectionTo(target)));
    co_await Wait::NextFrame();
}

Routine AutoPlayer::Stand() {
    const float longest = goal_.intent == Intent::CollectPile ? kPileStand
                          : goal_.intent == Intent::Shake      ? kTreeStand
                                                               : StandSeconds;
    const float started = Time::GameTime();
    const int carried = Carried();
    const int wallet = UIManager::Instance ? UIManager::Instance->CoinAmount : 0;
    // The first look comes after the areas have had their first wait.
    co_await Wait::Seconds(kStandCheck * 2);
    while (Time::GameTime() - started < longest && StillWorthStanding()) co_await Wait::Seconds(kStandCheck);
    // Nothing changed hands: an area that finished a step lets go of whoever stands in it,
    // and takes them on again only when they walk in anew.
    const bool exchanged = Carried() != carried || (UIManager::Instance && UIManager::Instance->CoinAmount != wallet);
    standIdle_ = !exchanged && goal_.intent != Intent::Shake && goal_.intent != Intent::CollectPile &&
                 goal_.intent != Intent::Shop;
}

int AutoPlayer::Carried() const {
    PlayerController* player = PlayerController::Instance.Get();
    if (!player) return 0;
    int n = 0;
    for (ItemType t : EnumValues<ItemType>()) n += player->ItemCount(t);
    return n;
}

Routine AutoPlayer::StepAway() {
    // Two metres back toward the start, and the next look begins outside the area.
    const Vec3 at = PlayerPosition();
    Vec3 away = home_ - at;
    away.y = 0;
    away = away.SqrMagnitude() > 1e-4f ? away.Normalized() : Vec3(0, 0, -1);
    script_->PointerDown(centre_);
    co_await Wait::NextFrame();
    const Vec3 target = at + away * 2.0f;
    for (float t = 0; t < 1.0f && Flat(PlayerPosition(), target) > 0.3f; t += Time::DeltaTime()) {
        script_->PointerMove(FingerFor(StickDirectionTo(target)));
        co_await Wait::NextFrame();
    }
    script_->PointerUp(FingerFor(StickDirectionTo(target)));
}

Vec2 AutoPlayer::ScreenCentreOf(const Component* widget) {
    auto* rect = widget ? widget->GetComponent<RectTransform>() : nullptr;
    return rect ? rect->GetWorldRect().Center() : Vec2{};
}

Routine AutoPlayer::Shopping() {
    ShopPanel* shop = ShopPanel::Instance.Get();
    if (!shop || !shop->gameObject()->ActiveInHierarchy()) co_return;
    co_await Wait::Seconds(0.5f);  // the panel pops up
    // Everything the wallet can pay, one tap each, switching tabs by their buttons.
    for (int guard = 0; guard < 32; ++guard) {
        ShopButton* buy = Affordable();
        if (!buy || !shop->gameObject()->ActiveInHierarchy()) break;
        for (size_t i = 0; i < shop->Tabs.size(); ++i) {
            GameObject* page = shop->Tabs[i].Panel.Get();
            if (!page || !buy->transform()->IsChildOf(page->transform())) continue;
            if (!page->ActiveSelf() && shop->Tabs[i].TabButton) {
                script_->Tap(ScreenCentreOf(shop->Tabs[i].TabButton.Get()));
                co_await Wait::Seconds(0.3f);
            }
        }
        if (buy->BuyBtn) script_->Tap(ScreenCentreOf(buy->BuyBtn.Get()));
        co_await Wait::Seconds(0.4f);
    }
    if (closeButton_) script_->Tap(ScreenCentreOf(closeButton_.Get()));
    co_await Wait::Seconds(0.6f);
}

Routine AutoPlayer::Play() {
    centre_ = {Input::ScreenWidth() * 0.5f, Input::ScreenHeight() * 0.35f};
    co_await Wait::Seconds(0.5f);
    script_->Tap(centre_);  // closes the start screen
    co_await Wait::Seconds(0.5f);
    while (true) {
        goal_ = Choose();
        goalStarted_ = Time::GameTime();
        if (goal_.intent == Intent::Wander) {
            // A stroll near the start, then another look.
            walkArrived_ = false;
            script_->PointerDown(centre_);
            co_await Wait::NextFrame();
            const float walk = Random::Range(WalkSeconds.x, WalkSeconds.y);
            for (float t = 0; t < walk && Flat(PlayerPosition(), goal_.point) > goal_.reach; t += kAimStep) {
                script_->PointerMove(FingerFor(StickDirectionTo(goal_.point)));
                co_await Wait::Seconds(kAimStep);
            }
            script_->PointerUp(centre_);
        } else {
            co_await StartRoutine(WalkTo(goal_.point, goal_.reach));
            standIdle_ = false;
            if (walkArrived_ && goal_.stand) co_await StartRoutine(Stand());
            if (standIdle_) co_await StartRoutine(StepAway());
            if (walkArrived_ && goal_.intent == Intent::Shop) co_await StartRoutine(Shopping());
            if (walkArrived_ && goal_.intent == Intent::Deliver) ++loadsSinceUpgrade_;
            if (walkArrived_ && goal_.intent == Intent::Upgrade) loadsSinceUpgrade_ = 0;
        }
        co_await Wait::Seconds(PauseSeconds);
    }
}
