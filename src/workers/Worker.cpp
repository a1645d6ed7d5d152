/*
 * Runs a worker's task list in an endless round and keeps its look in step with what it carries.
 * Start initiates the tasks and starts the first; from then on StartCurrentTask listens for a
 * task's end, and Taskfinsihed stops listening, moves the index on and starts the next. Update
 * lets StepAside go first, and the current task gets no update while a side-step is under way.
 * Item moves go through Carrier, then raise the full or empty event and set the animation layers;
 * tree contacts bring the stick out and put it away.
 */
#include "workers/Worker.h"

#include <algorithm>

#include "platform/anim/Animator.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/data/Reflection.h"
#include "platform/core/Time.h"
#include "platform/nav/NavAgent.h"
#include "platform/nav/NavMesh.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

namespace {
// Indices into the Animator's layers, so they have to follow the layer order of the worker's
// animator.
constexpr int kAxeLayer = 1;
constexpr int kHandLayer = 2;

// Walks the list in running order with two flags. A list of delivery then fetch is reported at
// Tasks[0]; fetch then delivery passes. An empty link clears allFetch, so the list is not also
// accused of holding fetches only.
void CheckTasks(Worker& w, ReadContext& ctx, const std::string& who) {
    if (w.Tasks.empty()) {
        ctx.Problem(who + "Tasks is empty: a worker needs at least one task to run");
        return;
    }
    bool allFetch = true;
    bool fetched = false;
    for (size_t i = 0; i < w.Tasks.size(); ++i) {
        AITask* task = w.Tasks[i].Get();
        const std::string at = "Tasks[" + std::to_string(i) + "] ";
        if (!task) {
            ctx.Problem(who + at + "links no AITask");
            allFetch = false;
            continue;
        }
        if (!task->transform()->IsChildOf(w.transform()))
            ctx.Problem(who + at + "'" + task->Name() + "' (" + task->GetTypeInfo().name +
                        ") is not on the worker or below it: every copy of the worker needs tasks of its own");
        if (task->FetchesItems()) {
            fetched = true;
            continue;
        }
        allFetch = false;
        if (!fetched) {
            ctx.Problem(who + at + "'" + task->Name() + "' (" + task->GetTypeInfo().name +
                        ") delivers before any fetch: a worker starts empty-handed and would wait there for ever");
            fetched = true;  // said once
        }
    }
    if (allFetch)
        ctx.Problem(who + "every task in Tasks fetches: a fetch that finds the worker loaded finishes at once, so "
                          "the list would start over and over without end; add a delivery");
}
}  // namespace

REGISTER_COMPONENT(Worker)
void Worker::Reflect(TypeBuilder<Worker>& t) {
    t.Field("SpeedLevels", &Worker::SpeedLevels)
        .Field("Tasks", &Worker::Tasks)
        .Field("TargetItemType", &Worker::TargetItemType)
        .Field("TypeData", &Worker::TypeData)
        .Field("CanAutoDeplete", &Worker::CanAutoDeplete)
        .Field("Anim", &Worker::Anim)
        .Field("CanGetFruit", &Worker::CanGetFruit)
        .Field("Stick", &Worker::Stick);
    t.Method("SetSpeedLevel", &Worker::SetSpeedLevel);
    t.Method("SetCapacityLevel", static_cast<void (Worker::*)(int)>(&Worker::SetCapacityLevel));
    t.Validate([](Worker& w, ReadContext& ctx) {
        const std::string who = "'" + w.Name() + "' (Worker): ";
        CheckTasks(w, ctx, who);
        for (size_t i = 0; i < w.SpeedLevels.size(); ++i)
            if (w.SpeedLevels[i] < 0)
                ctx.Problem(who + "SpeedLevels[" + std::to_string(i) + "] must be 0 or more metres per second");
        // The layout can only be looked up through the catalogue, hence the else: a missing
        // TypeData gives one message, not two.
        if (!w.TypeData) ctx.Problem(who + "needs TypeData, the item catalogue that says how its items are carried");
        else if (!w.HasLayout(w.TypeData->GetCarryType(w.TargetItemType)))
            ctx.Problem(who + "RawCarryDatas has no layout for carry type " +
                        EnumName(w.TypeData->GetCarryType(w.TargetItemType)) + ", where its " +
                        EnumName(w.TargetItemType) + " go");
        if (!w.Anim) ctx.Problem(who + "needs Anim, the Animator its tasks drive");
        if (!w.GetComponent<NavAgent>()) ctx.Problem(who + "needs a NavAgent on its own object to walk");
        auto* body = w.GetComponent<Rigidbody>();
        if (!body || !body->isKinematic)
            ctx.Problem(who + "needs a kinematic Rigidbody on its own object: its agent moves it, and stations only "
                              "notice it through that body");
        if (w.CanGetFruit) {
            if (!w.Stick) ctx.Problem(who + "CanGetFruit needs Stick, the stick it swings at trees");
            if (!w.HasLayout(ItemCarryType::Back))
                ctx.Problem(who + "CanGetFruit needs a Back layout for the beans it knocks off");
        }
    });
}

Worker* Worker::Create(Vec3 Position) {
    // Placed before it is switched on, so its agent joins the mesh where it is meant to be.
    Worker* copy = Get<Worker>(false);
    if (!copy) return nullptr;
    copy->transform()->SetPosition(Position);
    copy->gameObject()->SetActive(true);
    return copy;
}

void Worker::ObjectInitiated() {
    Carrier::ObjectInitiated();
    agent_ = GetComponent<NavAgent>();
    if (!agent_) Log::Error("'" + gameObject()->Path() + "' (Worker): no NavAgent on its object; it cannot walk");
}

// Falls back to Back without a catalogue, so callers have a slot to ask about in any case.
ItemCarryType Worker::CarryType() const {
    return TypeData ? TypeData->GetCarryType(TargetItemType) : ItemCarryType::Back;
}

// ---------------------------------------------------------------- tasks

void Worker::Start() {
    // All tasks are initiated before the first one starts, because a task that finishes at once
    // leads straight into the next.
    for (auto& task : Tasks)
        if (task) task->InitiateTask(this, Anim.Get());
    // Workers hired together would otherwise move in step.
    if (Anim) Anim->SetFloat("Offset", Random::Range(0.0f, 1.0f));
    // Raised ahead of the first round too, not only when the list wraps.
    OnTasksReset();
    if (Tasks.empty()) {
        Log::Error("'" + gameObject()->Path() + "' (Worker): no tasks; it stands idle");
        return;
    }
    CurrentTaskIndexs = 0;
    StartCurrentTask();
}

void Worker::StartCurrentTask() {
    AITask* task = Tasks[size_t(CurrentTaskIndexs)].Get();
    CurrentTask = task;
    if (!task) {
        Log::Error("'" + gameObject()->Path() + "' (Worker): Tasks[" + std::to_string(CurrentTaskIndexs) +
                   "] is gone; it stands idle");
        return;
    }
    // A task that finishes inside StartTask comes back here through Taskfinsihed before the outer
    // call has returned, and startDepth_ counts that nesting. With two tasks, starts at depth 0, 1
    // and 2 go ahead and the one at depth 3 is refused, which ends what would otherwise be endless
    // recursion.
    if (startDepth_ > int(Tasks.size())) {
        Log::Error("'" + gameObject()->Path() + "' (Worker): every task finished as it started; it stands idle");
        CurrentTask = nullptr;
        return;
    }
    ++startDepth_;
    // Subscribed before the start, since a task may finish within StartTask and its signal would
    // be missed.
    task->OnTaskFinish.Add(this, &Worker::Taskfinsihed);
    task->StartTask();
    --startDepth_;
}

void Worker::Taskfinsihed() {
    // Must go before the next start: in a list of one task the same task starts again, and a
    // leftover subscription would advance the index twice per finish.
    if (AITask* task = CurrentTask.Get()) task->OnTaskFinish.Remove(this, &Worker::Taskfinsihed);
    if (++CurrentTaskIndexs >= int(Tasks.size())) {
        CurrentTaskIndexs = 0;
        OnTasksReset();
    }
    StartCurrentTask();
}

void Worker::Update() {
    if (StepAside()) return;
    if (AITask* task = CurrentTask.Get()) task->UpdateTask();
}

// Frees a worker that wants to walk but gets nowhere by sending it briefly to a spot beside its
// way, then back to its old destination. Returns true while the side-step lasts, which keeps the
// task from being updated.
bool Worker::StepAside() {
    NavAgent* agent = agent_.Get();
    if (!agent) return false;
    const double now = Time::GameTimeExact();
    const Vec3 here = transform()->Position();
    if (aside_) {
        // The time limit ends the side-step even when the spot is never reached.
        const bool done = now >= asideUntil_ || Vec3::Distance(here, asideTo_) < kHeadway;
        if (!done) return true;
        aside_ = false;
        // Its task may have sent it somewhere else meanwhile: then that stands.
        if (agent->destination() == asideTo_) agent->SetDestination(resumeTo_);
        progressFrom_ = here;
        progressAt_ = now;
        return false;
    }
    // The margin beyond the stopping distance keeps a worker that is just arriving from counting
    // as stuck.
    const bool walking = !agent->isStopped() && agent->hasPath() && !agent->pathPending() &&
                         agent->remainingDistance() > agent->stoppingDistance + kHeadway;
    // Distance is taken from a mark that moves only after more than kHeadway, so slow but steady
    // walking still adds up to progress. A worker that is not walking resets the clock, so
    // standing time never counts.
    if (!walking || Vec3::Distance(here, progressFrom_) > kHeadway) {
        progressFrom_ = here;
        progressAt_ = now;
        return false;
    }
    if (now - progressAt_ < double(kStuckSeconds)) return false;
    resumeTo_ = agent->destination();
    Vec3 ahead = resumeTo_ - here;
    ahead.y = 0;
    // A destination straight above or below leaves no ground direction to normalize, so a fixed
    // one stands in.
    ahead = ahead.SqrMagnitude() > 1e-6f ? ahead.Normalized() : Vec3::Forward();
    // A quarter turn on the ground: ahead (0, 0, 1) gives (1, 0, 0), and the random sign picks the
    // side. Two workers blocking each other thus need not keep choosing matching moves.
    const Vec3 side = Vec3(ahead.z, 0, -ahead.x) * (Random::Value() < 0.5f ? -1.0f : 1.0f);
    // Aims one reach sideways and half a reach back: from the origin, facing (0, 0, 1), that is
    // (1, 0, -0.5) or (-1, 0, -0.5) times kAsideReach.
    const std::optional<NavMeshHit> spot =
        NavMesh::SamplePosition(here + side * kAsideReach - ahead * (kAsideReach / 2), kAsideReach, NavArea::WalkableMask);
    // Reset before the outcome is known, so a failed search waits another kStuckSeconds instead of
    // repeating every frame.
    progressFrom_ = here;
    progressAt_ = now;
    if (!spot || !agent->SetDestination(spot->position)) return false;
    // Read back from the agent rather than taken from the spot, because the end of the side-step
    // tests for equality with the agent's own destination.
    asideTo_ = agent->destination();
    asideUntil_ = now + double(kAsideSeconds);
    aside_ = true;
    return true;
}

// ---------------------------------------------------------------- items

bool Worker::PickItem(Item* item) {
    if (!item || item->Type != TargetItemType) return false;
    const bool picked = Carrier::PickItem(item);
    // Tested whether or not this pick succeeded, so a pick refused by a full slot raises
    // OnItemMaxOut again; listeners have to bear repeats.
    if (!HasStoreSpace(CarryType())) {
        if (!OnItemMaxOut.Empty()) OnItemMaxOut.Raise();
        if (CanGetFruit) AxeMode(false);
    }
    UpdateHandLayer();
    return picked;
}

Item* Worker::GetItem(ItemType Type) {
    Item* item = Carrier::GetItem(Type);
    // Looks at what is left, not at what was taken: a call on a worker that holds none of its
    // items raises the event as well.
    if (ItemCount(TargetItemType) == 0 && !OnItemsDeplete.Empty()) OnItemsDeplete.Raise();
    UpdateHandLayer();
    return item;
}

void Worker::UpdateHandLayer() {
    if (Anim) Anim->SetLayerWeight(kHandLayer, HasCarryType(ItemCarryType::Hand) ? 1.0f : 0.0f);
}

// A level outside SpeedLevels leaves the agent at its present speed, as does an empty list.
void Worker::SetSpeedLevel(int Level) {
    if (Level < 0 || size_t(Level) >= SpeedLevels.size()) return;
    if (NavAgent* agent = agent_.Get()) agent->speed = SpeedLevels[size_t(Level)];
}

void Worker::SetCapacityLevel(int Level) { Carrier::SetCapacityLevel(CarryType(), Level); }

// ---------------------------------------------------------------- trees

void Worker::OnTriggerEnter(Collider* other) {
    Carrier::OnTriggerEnter(other);
    if (!CanGetFruit) return;
    // Contacts are counted, so passing from one tree into an overlapping one neither restarts the
    // swing nor puts the stick away early.
    const bool first = trees_.Enter(other);
    TreeCount = trees_.Count();
    if (first) AxeMode(true);
}

void Worker::OnTriggerExit(Collider* other) {
    if (!CanGetFruit) return;
    const bool last = trees_.Exit(other);
    TreeCount = trees_.Count();
    if (last) AxeMode(false);
}

// A load in the hands blocks both directions, leaving stick and layer as they are. The space test
// applies to switching on only, because PickItem switches off at the very moment the slot is full.
void Worker::AxeMode(bool on) {
    if (HasCarryType(ItemCarryType::Hand)) return;
    if (on && !HasStoreSpace(ItemCarryType::Back)) return;
    if (Stick) Stick->SetActive(on);
    if (!Anim) return;
    Anim->SetLayerWeight(kAxeLayer, on ? 1.0f : 0.0f);
    Anim->Play(on ? "Swing" : "Idle", kAxeLayer, 0);
}
