/*
 * Drives one fill timer by a direction flag: the trigger callbacks set TimeScale, Update moves
 * FillTimer by it, and a full timer goes to OpenShop, which halts the timer until OnPanelOpen
 * hears the close. Hiring copies a template, gives the copy the current static levels and
 * subscribes it to later raises. The tutorial step shares this path: TutorialPrepare darkens the
 * station, OnTutorialTargeted or CheckCash calls Begin once the cash is there, and two flags let
 * OnPanelOpen tell the step's own shop visit from others. Reflect's validator checks the
 * templates' tasks against the level's contents.
 */
#include "workers/WorkerStation.h"

#include <algorithm>
#include <set>
#include <string>

#include "customers/CustomerManager.h"
#include "customers/UIManager.h"
#include "frame/LevelLoad.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/data/Reflection.h"
#include "platform/physics/Collider.h"
#include "platform/ui/Image.h"
#include "player/CameraFocusManager.h"
#include "production/Tree.h"
#include "workers/AITask_Deliver2Customer.h"
#include "workers/AITask_Deliver2Factory.h"
#include "workers/AITask_GetItem.h"
#include "workers/BuildingTag.h"
#include "workers/ShopPanel.h"

namespace {
constexpr const char* kPlayerTag = "Player";
// Slack for summed frame times, and the shortest fill duration Update works with.
constexpr float kTimeTolerance = 1e-4f;  // seconds

// What the level offers the tasks of its workers.
struct LevelOffer {
    std::set<BuildingType> buildings;
    bool redBeanTree = false;
    bool customers = false;

    // Gathers everything once per check, so each task is then tested by plain lookups. One tree
    // that grows red beans is enough: the flag stays true whatever trees follow.
    explicit LevelOffer(ReadContext& ctx) {
        for (BuildingTag* tag : ctx.ComponentsInFile<BuildingTag>()) buildings.insert(tag->Type);
        for (Tree* tree : ctx.ComponentsInFile<Tree>()) redBeanTree = redBeanTree || AITask::GrowsRedBeans(tree);
        customers = !ctx.ComponentsInFile<CustomerManager>().empty();
    }

    // What `task` of a worker handling `item` needs and this level lacks; empty when nothing.
    std::string Lack(const AITask& task, ItemType item) const {
        // The type is passed in because fetching and delivering both need a building, but at
        // different points; the text completes a sentence that begins with the task's name.
        auto building = [&](BuildingType type, const char* point) -> std::string {
            if (buildings.count(type)) return "";
            return std::string("goes to the ") + point + " of " + EnumName(type) + ", but no BuildingTag in this level is " +
                   EnumName(type);
        };
        // What a fetch needs depends on the item, not on the task alone: a worker for Bean_brown
        // needs a Factory_1 building, one for Cup a Factory_2, one for Bean_red a tree. Cash asks
        // nothing of the level here.
        if (dynamic_cast<const AITask_GetItem*>(&task)) {
            switch (item) {
                case ItemType::Bean_red:
                    return redBeanTree ? "" : "fetches red beans, but no tree in this level grows Bean_red";
                case ItemType::Bean_brown: return building(BuildingType::Factory_1, "LoadPoint");
                case ItemType::Cup: return building(BuildingType::Factory_2, "LoadPoint");
                case ItemType::Cash: return "";
            }
        }
        if (auto* deliver = dynamic_cast<const AITask_Deliver2Factory*>(&task))
            return building(deliver->TargetFactory, "DeliverPoint");
        if (dynamic_cast<const AITask_Deliver2Customer*>(&task))
            return customers ? "" : "serves customers, but this level has no CustomerManager";
        // A task of another kind passes unchecked, so a new task type with needs of its own must
        // be added above.
        return "";
    }
};
}  // namespace

REGISTER_COMPONENT(WorkerStation)
void WorkerStation::Reflect(TypeBuilder<WorkerStation>& t) {
    t.Field("GlowObject", &WorkerStation::GlowObject)
        .Field("col", &WorkerStation::col)
        .Field("WorkerPrefab", &WorkerStation::WorkerPrefab)
        .Field("OpenDuration", &WorkerStation::OpenDuration)
        .Field("WorkerSpawnPos", &WorkerStation::WorkerSpawnPos)
        .Field("FillBar", &WorkerStation::FillBar)
        .Field("TutorialCashAmount", &WorkerStation::TutorialCashAmount);
    t.Method("OnPanelOpen", &WorkerStation::OnPanelOpen);
    t.Validate([](WorkerStation& s, ReadContext& ctx) {
        const std::string who = "'" + s.Name() + "' (WorkerStation): ";
        // Written as a negated comparison so that NaN is refused along with zero and negatives.
        if (!(s.OpenDuration > 0))
            ctx.Problem(who + "OpenDuration must be more than 0 seconds, is " + Value(s.OpenDuration).ToJson());
        // Walks the enum rather than the list, so a short list gets one problem per missing type:
        // with two templates, entries 2 and 3 are both reported.
        for (WorkerType type : EnumValues<WorkerType>()) {
            const size_t i = size_t(type);
            if (i >= s.WorkerPrefab.size() || !s.WorkerPrefab[i])
                ctx.Problem(who + "WorkerPrefab[" + std::to_string(i) + "] needs the " + EnumName(type) +
                            " worker template: the list holds one per worker type, in the order " +
                            "Cashier, CoffeeShop, DriveThroughService, FruitBearer");
        }
        const LevelOffer offer(ctx);
        // Walks the list itself this time. Empty entries are skipped, as the loop above has
        // reported those that belong to a worker type.
        for (size_t i = 0; i < s.WorkerPrefab.size(); ++i) {
            const Worker* w = s.WorkerPrefab[i].Get();
            if (!w) continue;
            for (size_t j = 0; j < w->Tasks.size(); ++j)
                if (const AITask* task = w->Tasks[j].Get()) {
                    const std::string lack = offer.Lack(*task, w->TargetItemType);
                    if (!lack.empty())
                        ctx.Problem(who + "WorkerPrefab[" + std::to_string(i) + "] '" + w->Name() + "': Tasks[" +
                                    std::to_string(j) + "] (" + task->GetTypeInfo().name + ") " + lack);
                }
        }
        if (!s.WorkerSpawnPos) ctx.Problem(who + "needs WorkerSpawnPos, where hired workers appear");
        if (!s.col) ctx.Problem(who + "needs col, its trigger volume");
        else if (!s.col->isTrigger || s.col->gameObject() != s.gameObject())
            ctx.Problem(who + "col must be a trigger Collider on the station's own object, where it hears the player");
    });
}

void WorkerStation::Initate() {
    Instance = this;
    Workers.clear();
    const Delegate<> forget(&WorkerStation::ForgetLevels);
    // OnSceneChange is static and ForgetLevels needs no station, so one subscription serves every
    // station; the test keeps a repeated set-up from adding a second.
    if (!LevelLoad::OnSceneChange.Contains(forget)) LevelLoad::OnSceneChange.Add(forget);
}

void WorkerStation::ForgetLevels() {
    WorkerCapacityLevel = 0;
    WorkerSpeedLevel = 0;
    OnWorkerCapacityUpgrade.Clear();
    OnWorkerSpeedUpgrade.Clear();
}

// ---------------------------------------------------------------- hiring and levels

void WorkerStation::SpawnWorker(WorkerType Type) {
    const size_t index = size_t(Type);
    Worker* prefab = index < WorkerPrefab.size() ? WorkerPrefab[index].Get() : nullptr;
    if (!prefab) {
        Log::Error("'" + gameObject()->Path() + "' (WorkerStation): no template for " + EnumName(Type) +
                   " in WorkerPrefab; nobody is hired");
        return;
    }
    // The circle lies flat on the floor: its y offsets z, and the height stays that of the spawn
    // point. An offset of (0.5, -0.3) from (2, 0, 4) gives (2.5, 0, 3.7).
    const Vec2 r = Random::InsideUnitCircle();
    const Vec3 at = WorkerSpawnPos ? WorkerSpawnPos->Position() : transform()->Position();
    Worker* worker = prefab->Create({at.x + r.x, at.y, at.z + r.y});
    if (!worker) return;
    Workers[Type].push_back(worker);
    // The events are raised only when a level rises, so a late hire must be given the present
    // levels directly.
    worker->SetCapacityLevel(WorkerCapacityLevel);
    worker->SetSpeedLevel(WorkerSpeedLevel);
    // The cast picks the one-argument overload, since Worker also brings in Carrier's
    // SetCapacityLevel.
    OnWorkerCapacityUpgrade.Add(worker, static_cast<void (Worker::*)(int)>(&Worker::SetCapacityLevel));
    OnWorkerSpeedUpgrade.Add(worker, &Worker::SetSpeedLevel);
}

void WorkerStation::SetCapacityLevel(int Level) {
    Log::Info("Set Capacity level at: " + std::to_string(Level));
    // At level 2, a call with 1 or 2 ends here; a call with 3 is stored first and then raised, so
    // a worker hired from then on starts at 3 too.
    if (WorkerCapacityLevel >= Level) return;
    WorkerCapacityLevel = Level;
    if (!OnWorkerCapacityUpgrade.Empty()) OnWorkerCapacityUpgrade.Raise(Level);
}

void WorkerStation::SetSpeedLevel(int Level) {
    Log::Info("Set Speed level at: " + std::to_string(Level));
    if (WorkerSpeedLevel >= Level) return;
    WorkerSpeedLevel = Level;
    if (!OnWorkerSpeedUpgrade.Empty()) OnWorkerSpeedUpgrade.Raise(Level);
}

// ---------------------------------------------------------------- opening the shop

void WorkerStation::OnTriggerEnter(Collider* other) {
    // Sets only the direction; filling resumes from whatever is left in the bar.
    if (other && other->CompareTag(kPlayerTag)) TimeScale = 1;
}

void WorkerStation::OnTriggerExit(Collider* other) {
    if (other && other->CompareTag(kPlayerTag)) TimeScale = -1;
}

void WorkerStation::Update() {
    if (TimeScale == 0) return;
    // Keeps the upper bound of the clamp below above its lower bound, which std::clamp requires.
    const float duration = std::max(OpenDuration, kTimeTolerance);
    FillTimer = std::clamp(FillTimer + Time::DeltaTime() * float(TimeScale), 0.0f, duration);
    // Full once OpenDuration has passed, not a frame later for float noise.
    if (FillTimer >= duration - kTimeTolerance) FillTimer = duration;
    ShowFill();
    if (FillTimer >= duration) OpenShop();
}

void WorkerStation::ShowFill() {
    Image* bar = FillBar.Get();
    if (!bar) return;
    const float amount = OpenDuration > 0 ? FillTimer / OpenDuration : 1.0f;
    // Writes only on a change, as Update keeps calling this while an empty bar goes on "draining"
    // at 0.
    if (bar->fillAmount != amount) bar->fillAmount = amount;
}

void WorkerStation::OpenShop() {
    // Stops Update from opening the shop again on every following frame.
    TimeScale = 0;
    // Remembered only during the tutorial step, so an ordinary visit never completes it.
    if (stepRunning_) openedInStep_ = true;
    UIManager* hud = UIManager::Instance.Get();
    if (!hud) {
        Log::Error("'" + gameObject()->Path() + "' (WorkerStation): no HUD in the scene; the shop cannot open");
        return;
    }
    const Delegate<bool> listener(this, &WorkerStation::OnPanelOpen);
    // The listener stays subscribed between visits, hence the test. It must be in place before the
    // panel can close; the raise just below reaches it too, with true, and it ignores that.
    if (!hud->OnOpenPanel.Contains(listener)) hud->OnOpenPanel.Add(listener);
    hud->OnOpenPanel.Raise(true);
    if (ShopPanel* panel = hud->workerPanel.Get()) panel->Open(true);
    else Log::Error("'" + hud->gameObject()->Path() + "' (UIManager): no workerPanel to open");
}

void WorkerStation::OnPanelOpen(bool Open) {
    if (Open) return;
    FillTimer = 0;
    // Not 1, even if the player is still standing here: the bar fills again only after a new
    // trigger enter, so closing the shop does not lead straight back into it.
    TimeScale = -1;
    ShowFill();
    if (!openedInStep_) return;
    // Both flags are cleared before the event goes out, so its listeners find the step already
    // finished.
    openedInStep_ = false;
    stepRunning_ = false;
    if (!OnTutorialComplete.Empty()) OnTutorialComplete.Raise();
}

// ---------------------------------------------------------------- tutorial step

Vec3 WorkerStation::BasePoint() const {
    return GlowObject ? GlowObject->transform()->Position() : transform()->Position();
}

void WorkerStation::TutorialPrepare() {
    if (GlowObject) GlowObject->SetActive(false);
    // With the volume off the player cannot start the bar before Begin turns it on.
    if (col) col->SetEnabled(false);
}

void WorkerStation::OnTutorialTargeted() {
    const Delegate<> check(this, &WorkerStation::CheckCash);
    // Dropping an earlier subscription first means being targeted twice never leaves two.
    UIManager::OnCashUpdate.Remove(check);
    UIManager* hud = UIManager::Instance.Get();
    // The wallet is checked at once because OnCashUpdate may not come again if the cash is already
    // there. Exactly TutorialCashAmount is enough.
    if (hud && hud->CashAmount() >= TutorialCashAmount) {
        Begin();
        return;
    }
    UIManager::OnCashUpdate.Add(check);
}

void WorkerStation::CheckCash() {
    UIManager* hud = UIManager::Instance.Get();
    if (!hud || hud->CashAmount() < TutorialCashAmount) return;
    // Unsubscribes before beginning, so further cash updates cannot start the step a second time.
    UIManager::OnCashUpdate.Remove(this, &WorkerStation::CheckCash);
    Begin();
}

void WorkerStation::Begin() {
    if (GlowObject) GlowObject->SetActive(true);
    if (col) col->SetEnabled(true);
    // The flags are set before OnTutorialStart is raised, so listeners see a running step that has
    // not yet opened the shop.
    stepRunning_ = true;
    openedInStep_ = false;
    OnTutorialStart.Raise();
    if (CameraFocusManager* focus = CameraFocusManager::Instance.Get())
        focus->SetTemporaryFocus(GlowObject ? GlowObject->transform() : transform());
}

// The event is static and outlives the station, so a step still waiting for cash must not leave
// its listener behind.
void WorkerStation::OnDestroy() { UIManager::OnCashUpdate.Remove(this, &WorkerStation::CheckCash); }
