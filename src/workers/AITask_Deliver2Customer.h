#pragma once
// Serve seated customers until empty: picks a customer waiting for its order, walks up to it
// and lets its buy area take cups for a second, then picks again (the same customer or
// another), until the worker has handed out its last cup or its customer is served. With
// nobody waiting it stands still until someone sits down.
//
//   {"type": "AITask_Deliver2Customer"}
//
// It stops 2 m from the customer, so the customer's buy area must reach that far round it.
#include "platform/core/Event.h"
#include "workers/AITask.h"

class Animator;
class CustomerManager;
class Customer_Person;
class NavAgent;

class AITask_Deliver2Customer : public AITask {
    COFFEE_COMPONENT(AITask_Deliver2Customer, AITask)

    Ref<::NavAgent> NavAgent;
    Ref<Customer_Person> TargetCustomer;  ///< the customer being served; none between runs
    Ref<Worker> Host;
    Ref<CustomerManager> Manager;         ///< the scene's manager, taken at initiation
    Ref<Animator> Anim;

    void InitiateTask(Worker* Host, Animator* Anim) override;
    // Also the delayed call "StartTask": each serving turn ends by choosing again.
    void StartTask() override;
    void UpdateTask() override;
    // Picks a waiting customer and heads for it, stopping any handing-over still running.
    void PickTarget();
    // Listener of OnCustomerHungry while nobody waits.
    void HungryCall();

    static constexpr float kStoppingDistance = 2.0f;  ///< metres from the customer
    static constexpr float kReach = 3.0f;             ///< metres searched round a customer for walkable floor
    static constexpr float kTurnSeconds = 1.0f;       ///< one serving turn

protected:
    void FinishTask() override;

private:
    void Wait();
    void Listen(bool hungry);

    bool depleteListened_ = false;  // FinishTask is on the host's OnItemsDeplete in this run
};

// Notes.
//
// Only the customer chosen last can end the task: choosing another takes the task off the
// previous one's OnCustomerServiced, so someone served later by the player or another worker
// changes nothing here. Finishing also stops listening for hungry customers, so a finished
// task is never woken by one.
