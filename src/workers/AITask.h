#pragma once
// One step of a worker's cyclic task list: a behaviour placed on the worker's template
// beside the worker. The worker initiates every task once when it starts, starts them one
// after the other, ticks the running one every frame and moves on when it raises
// OnTaskFinish.
//
// The static look-ups give the points workers walk to: where items of a kind can be had and
// where they are delivered. Either may have no answer yet (no tree offers red beans, the
// building is not tagged in this scene); a task then stays where it is and asks again every
// 0.5 s.
#include <optional>

#include "items/ItemType.h"
#include "platform/core/Behaviour.h"
#include "platform/core/Event.h"

class Animator;
class Tree;
class Worker;

class AITask : public Behaviour {
    COFFEE_COMPONENT(AITask, Behaviour)

    /// Raised when the task is done; the worker listens while the task runs.
    Event<> OnTaskFinish;

    // Once per task when the worker starts: keeps the worker, its agent and its animator.
    virtual void InitiateTask(Worker* Host, Animator* Anim) = 0;
    // The task becomes the running one; it may finish at once.
    virtual void StartTask() = 0;
    // Every frame while it runs.
    virtual void UpdateTask() = 0;
    // For the level checker: whether StartTask can finish the task at once. A list made only
    // of such tasks would start over and over inside one call.
    virtual bool FetchesItems() const { return false; }

    // Where a worker fetches items of `item`: a random tree growing red beans for Bean_red,
    // the LoadPoint of Factory_1 for Bean_brown, of Factory_2 for Cup, (0, 0, 0) for Cash.
    static std::optional<Vec3> GetItemLoadPoint(ItemType item);
    // Where items of `item` are delivered: the DeliverPoint of Factory_1 for Bean_brown, of
    // Factory_2 for Cup, (0, 0, 0) for any other type.
    static std::optional<Vec3> getItemDeliverPoint(ItemType item);

    // Whether red-bean workers fetch at `tree`: one that grows Bean_red.
    static bool GrowsRedBeans(const Tree* tree);

    // Seconds between two asks for a point that had no answer.
    static constexpr float kAskAgainSeconds = 0.5f;

protected:
    // Ends the task: stops asking for a point and raises OnTaskFinish. Overrides first undo
    // their own subscriptions, then call this.
    virtual void FinishTask();
    // The delayed call "SeekTarget": a waiting task asks for its point again.
    virtual void SeekTarget() {}
};
