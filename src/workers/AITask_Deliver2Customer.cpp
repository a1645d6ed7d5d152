/*
 * Runs a loop of turns: StartTask chooses a customer, UpdateTask notices the arrival, turns
 * handing-over on and books StartTask again after a second. When nobody waits, Wait halts the
 * worker and HungryCall resumes the loop. The run ends through FinishTask, called by the
 * customer's or the worker's event, so subscriptions made during a run have to be undone there.
 */
#include "workers/AITask_Deliver2Customer.h"

#include "customers/CustomerManager.h"
#include "customers/Customer_Person.h"
#include "platform/anim/Animator.h"
#include "platform/core/Log.h"
#include "platform/data/Reflection.h"
#include "platform/nav/NavAgent.h"
#include "platform/nav/NavMesh.h"
#include "workers/Worker.h"

namespace {
// Where a customer the floor does not reach is approached from: this far along world -z.
constexpr Vec3 kFallbackOffset{0, 0, 2};
}  // namespace

REGISTER_COMPONENT(AITask_Deliver2Customer)
void AITask_Deliver2Customer::Reflect(TypeBuilder<AITask_Deliver2Customer>& t) {
    t.Method("StartTask", &AITask_Deliver2Customer::StartTask);
}

void AITask_Deliver2Customer::InitiateTask(Worker* host, Animator* anim) {
    Host = host;
    NavAgent = host ? host->Agent() : nullptr;
    Manager = CustomerManager::Instance;
    Anim = anim;
    if (!Manager) Log::Error("'" + gameObject()->Path() + "' (AITask_Deliver2Customer): no CustomerManager in the scene; it serves nobody");
}

void AITask_Deliver2Customer::StartTask() {
    if (NavAgent) NavAgent->stoppingDistance = kStoppingDistance;
    CustomerManager* manager = Manager.Get();
    if (manager && manager->HasCustomer()) {
        PickTarget();
        return;
    }
    Wait();
}

void AITask_Deliver2Customer::Wait() {
    if (NavAgent) NavAgent->SetStopped(true);
    if (Anim) Anim->SetBool("IsRunning", false);
    Listen(true);
}

void AITask_Deliver2Customer::Listen(bool hungry) {
    CustomerManager* manager = Manager.Get();
    if (!manager) return;
    // Removing before adding means that waiting several times in a row leaves one subscription,
    // not several.
    manager->OnCustomerHungry.Remove(this, &AITask_Deliver2Customer::HungryCall);
    if (hungry) manager->OnCustomerHungry.Add(this, &AITask_Deliver2Customer::HungryCall);
}

void AITask_Deliver2Customer::HungryCall() {
    CustomerManager* manager = Manager.Get();
    if (!manager || !manager->HasCustomer()) return;
    // Must come before PickTarget, which may fall back to Wait and subscribe again; the other
    // order would drop that new subscription and leave the worker unwoken.
    Listen(false);
    PickTarget();
}

void AITask_Deliver2Customer::PickTarget() {
    // Also needed when the same customer is chosen twice running: without it the listener would be
    // added a second time.
    if (Customer_Person* previous = TargetCustomer.Get())
        previous->OnCustomerServiced.Remove(this, &AITask_Deliver2Customer::FinishTask);
    CustomerManager* manager = Manager.Get();
    Customer_Person* target = manager ? manager->GetCustomer() : nullptr;
    TargetCustomer = target;
    if (!target) {
        // Everyone listed had gone: wait for the next one.
        Wait();
        return;
    }
    const Vec3 p = target->transform()->Position();
    const std::optional<NavMeshHit> floor = NavMesh::SamplePosition(p, kReach, NavArea::WalkableMask);
    ::NavAgent* agent = NavAgent.Get();
    if (agent) {
        // A customer at (4, 0, 7) with no floor within 3 m is approached at (4, 0, 5).
        agent->SetDestination(floor ? floor->position : p - kFallbackOffset);
        agent->SetStopped(false);
    }
    Worker* host = Host.Get();
    if (host) {
        host->CallDepleteCallBack(false);
        // PickTarget runs turn after turn, but the host's event should hold FinishTask once; the
        // flag lasts until FinishTask clears it.
        if (!depleteListened_) {
            host->OnItemsDeplete.Add(this, &AITask_Deliver2Customer::FinishTask);
            depleteListened_ = true;
        }
    }
    target->OnCustomerServiced.Add(this, &AITask_Deliver2Customer::FinishTask);
    if (Anim) Anim->SetBool("IsRunning", true);
}

void AITask_Deliver2Customer::UpdateTask() {
    ::NavAgent* agent = NavAgent.Get();
    // The stop set on arrival makes this return on later frames, so one arrival books one
    // StartTask.
    if (!agent || agent->isStopped()) return;
    if (agent->remainingDistance() >= agent->stoppingDistance) return;
    agent->SetStopped(true);
    if (Worker* host = Host.Get()) host->CallDepleteCallBack(true);
    if (Anim) Anim->SetBool("IsRunning", false);
    Invoke("StartTask", kTurnSeconds);
}

void AITask_Deliver2Customer::FinishTask() {
    // A turn still booked would otherwise start this task again after it had ended.
    CancelInvoke("StartTask");
    if (Worker* host = Host.Get(); host && depleteListened_)
        host->OnItemsDeplete.Remove(this, &AITask_Deliver2Customer::FinishTask);
    depleteListened_ = false;
    if (Customer_Person* target = TargetCustomer.Get())
        target->OnCustomerServiced.Remove(this, &AITask_Deliver2Customer::FinishTask);
    TargetCustomer = nullptr;
    Listen(false);
    // Last, since raising OnTaskFinish may start the next task at once, and this one must be
    // unhooked by then.
    AITask::FinishTask();
}
