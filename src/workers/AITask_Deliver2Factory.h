#pragma once
// Unload at a building until empty: walks to the DeliverPoint of TargetFactory and, once
// there, asks every area that has engaged the worker to take its items, again every second
// (an area that engages it later is reached too), until the last item is handed out. One
// pushed away from the point, out of every area, walks back to it.
//
//   {"type": "AITask_Deliver2Factory", "TargetFactory": "Factory_1"}
//
// It keeps the stopping distance the task before it left (0.4 after a fetch, 2 after
// serving customers).
#include "workers/AITask.h"
#include "workers/BuildingType.h"

class Animator;
class NavAgent;

class AITask_Deliver2Factory : public AITask {
    COFFEE_COMPONENT(AITask_Deliver2Factory, AITask)

    BuildingType TargetFactory = BuildingType::Factory_1;  ///< the building to deliver to
    Ref<::NavAgent> NavAgent;
    Ref<Worker> Host;
    Ref<Animator> Anim;

    void InitiateTask(Worker* Host, Animator* Anim) override;
    void StartTask() override;
    void UpdateTask() override;
    // The repeating delayed call "CallDeplete": every engaged area starts taking items.
    void CallDeplete();

    static constexpr float kDepletePeriod = 1.0f;  ///< seconds between two start requests
    /// Metres past its stopping distance from the point, outside every area, that send a
    /// standing worker back to the point.
    static constexpr float kPushedOff = 0.3f;

protected:
    void FinishTask() override;
    // Heads for the delivery point, or stands and asks again in 0.5 s while the building has
    // no tag in this scene.
    void SeekTarget() override;

private:
    bool heading_ = false;  // walking to a point of this run (not waiting for one)
};
