/*
 * Walks the worker to the building's delivery point, then keeps asking engaged areas to take its
 * items. SeekTarget sets the course or books another try, UpdateTask starts the repeating
 * CallDeplete on arrival, and CallDeplete sends a displaced worker back through SeekTarget. The
 * run ends when the host's OnItemsDeplete reaches FinishTask.
 */
#include "workers/AITask_Deliver2Factory.h"

#include "platform/anim/Animator.h"
#include "platform/data/Reflection.h"
#include "platform/nav/NavAgent.h"
#include "workers/BuildingTag.h"
#include "workers/Worker.h"

REGISTER_COMPONENT(AITask_Deliver2Factory)
void AITask_Deliver2Factory::Reflect(TypeBuilder<AITask_Deliver2Factory>& t) {
    t.Field("TargetFactory", &AITask_Deliver2Factory::TargetFactory);
    t.Method("CallDeplete", &AITask_Deliver2Factory::CallDeplete);
}

void AITask_Deliver2Factory::InitiateTask(Worker* host, Animator* anim) {
    Host = host;
    Anim = anim;
    NavAgent = host ? host->Agent() : nullptr;
}

void AITask_Deliver2Factory::StartTask() {
    if (Worker* host = Host.Get()) host->OnItemsDeplete.Add(this, &AITask_Deliver2Factory::FinishTask);
    SeekTarget();
}

void AITask_Deliver2Factory::SeekTarget() {
    Transform* point = BuildingTag::GetDeliverPoint(TargetFactory);
    ::NavAgent* agent = NavAgent.Get();
    // False while there is no point, so UpdateTask does not take the standing worker for one that
    // has arrived.
    heading_ = point != nullptr;
    if (!point) {
        if (agent) agent->SetStopped(true);
        if (Anim) Anim->SetBool("IsRunning", false);
        Invoke("SeekTarget", kAskAgainSeconds);
        return;
    }
    if (agent) {
        agent->SetDestination(point->Position());
        agent->SetStopped(false);
    }
    if (Anim) Anim->SetBool("IsRunning", true);
}

void AITask_Deliver2Factory::UpdateTask() {
    ::NavAgent* agent = NavAgent.Get();
    if (!heading_ || !agent || agent->isStopped()) return;
    if (agent->remainingDistance() >= agent->stoppingDistance) return;
    // Stopping also closes the check above, so the repeating call starts once per arrival, not
    // every frame.
    agent->SetStopped(true);
    if (Anim) Anim->SetBool("IsRunning", false);
    InvokeRepeating("CallDeplete", 0, kDepletePeriod);
}

void AITask_Deliver2Factory::CallDeplete() {
    Worker* host = Host.Get();
    if (!host) return;
    // Workers crowding in to the same point push one that already stands there: pushed off
    // and out of every area's reach, it would ask for ever with nobody to hear. It walks back.
    ::NavAgent* agent = NavAgent.Get();
    const Transform* point = BuildingTag::GetDeliverPoint(TargetFactory);
    if (agent && point && host->DepletesList.empty()) {
        Vec3 off = host->transform()->Position() - point->Position();
        off.y = 0;
        // With a stopping distance of 0.4 the limit is 0.7 m, measured flat: at 0.6 the worker
        // stays and asks, at 0.8 it walks back.
        if (off.Magnitude() > agent->stoppingDistance + kPushedOff) {
            // The repeat must end here, since the next arrival starts a new one.
            CancelInvoke("CallDeplete");
            SeekTarget();
            return;
        }
    }
    host->CallDepleteCallBack(true);
}

void AITask_Deliver2Factory::FinishTask() {
    CancelInvoke("CallDeplete");
    if (Worker* host = Host.Get()) host->OnItemsDeplete.Remove(this, &AITask_Deliver2Factory::FinishTask);
    heading_ = false;
    AITask::FinishTask();
}
