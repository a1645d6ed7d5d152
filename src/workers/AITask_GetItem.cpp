#include "workers/AITask_GetItem.h"

#include "platform/anim/Animator.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/data/Reflection.h"
#include "platform/nav/NavAgent.h"
#include "platform/physics/SphereCollider.h"
#include "workers/Worker.h"

REGISTER_COMPONENT(AITask_GetItem)
void AITask_GetItem::Reflect(TypeBuilder<AITask_GetItem>& t) {
    t.Field("LookAtSource", &AITask_GetItem::LookAtSource)
        .Field("CollectCol", &AITask_GetItem::CollectCol)
        .Field("RadiousMultiplier", &AITask_GetItem::RadiousMultiplier);
    t.Validate([](AITask_GetItem& task, ReadContext& ctx) {
        const std::string who = "'" + task.Name() + "' (AITask_GetItem): ";
        if (!task.CollectCol) ctx.Problem(who + "needs CollectCol, the worker's pick-up sphere");
        else if (!task.CollectCol->isTrigger) ctx.Problem(who + "CollectCol must be a trigger");
        if (!(task.RadiousMultiplier > 0))
            ctx.Problem(who + "RadiousMultiplier must be more than 0: standing, the pick-up sphere would vanish");
    });
}

void AITask_GetItem::InitiateTask(Worker* host, Animator* anim) {
    Host = host;
    Agent = host ? host->Agent() : nullptr;
    Anim = anim;
    StartRadius = CollectCol ? CollectCol->radius : 0.0f;
}

void AITask_GetItem::StartTask() {
    Worker* host = Host.Get();
    if (Agent) Agent->stoppingDistance = kStoppingDistance;
    if (!host || host->ItemCount(host->TargetItemType) > 0) {
        // Items left over from the last delivery: straight back to delivering.
        FinishTask();
        return;
    }
    host->OnItemMaxOut.Add(this, &AITask_GetItem::FinishTask);
    hasTarget_ = false;
    SeekTarget();
}

void AITask_GetItem::SeekTarget() {
    Worker* host = Host.Get();
    if (!host) return;
    const Vec2 r = Random::InsideUnitCircle();
    const std::optional<Vec3> load = GetItemLoadPoint(host->TargetItemType);
    if (!load) {
        // Nowhere to fetch yet (no tree offers red beans, the building is not built): wait here.
        hasTarget_ = false;
        if (Agent) Agent->SetStopped(true);
        if (Anim) Anim->SetBool("IsRunning", false);
        Invoke("SeekTarget", kAskAgainSeconds);
        return;
    }
    Targetpos = {load->x + r.x * RadiousMultiplier, load->y, load->z + r.y * RadiousMultiplier};
    hasTarget_ = true;
    stillSince_ = Time::GameTimeExact();
    heldWhenStill_ = host->ItemCount(host->TargetItemType);
    if (Agent) {
        Agent->SetDestination(Targetpos);
        Agent->SetStopped(false);
    }
    if (Anim) Anim->SetBool("IsRunning", true);
}

void AITask_GetItem::UpdateTask() {
    ::NavAgent* agent = Agent.Get();
    if (!agent) return;
    const bool running = agent->velocity().SqrMagnitude() > kRunningSpeedSqr;
    if (Anim) Anim->SetBool("IsRunning", running);
    if (SphereCollider* sphere = CollectCol.Get()) {
        const float radius = running ? StartRadius : StartRadius * RadiousMultiplier;
        if (sphere->radius != radius) sphere->radius = radius;
    }
    SeekAgainWhenStuck(running);
    if (!hasTarget_ || !LookAtSource || agent->remainingDistance() > agent->stoppingDistance) return;
    Transform* body = Host ? Host->transform() : transform();
    const Vec3 here = body->Position();
    // A zero direction (standing right on the point) gives the identity rotation.
    const Quat facing = Quat::LookRotation(Vec3(Targetpos.x - here.x, 0, Targetpos.z - here.z));
    if (!(body->Rotation() == facing)) body->SetRotation(facing);
}

void AITask_GetItem::SeekAgainWhenStuck(bool running) {
    Worker* host = Host.Get();
    // A scattered point may lie where the stick cannot strike the tree, where the sphere
    // cannot reach the factory's output, or where the agent cannot get to: a few seconds
    // there without an item and another point is worth a try. One with nothing to fetch
    // only moves a step.
    if (!hasTarget_ || !host) return;
    const double now = Time::GameTimeExact();
    const int held = host->ItemCount(host->TargetItemType);
    if (running || held != heldWhenStill_) {
        stillSince_ = now;
        heldWhenStill_ = held;
        return;
    }
    if (now - stillSince_ >= double(kStandStillSeconds)) SeekTarget();
}

void AITask_GetItem::FinishTask() {
    if (Worker* host = Host.Get()) host->OnItemMaxOut.Remove(this, &AITask_GetItem::FinishTask);
    hasTarget_ = false;
    AITask::FinishTask();
}
