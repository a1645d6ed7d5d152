#pragma once
// A hired worker: a carrier that walks with a navigation agent and runs its task list (the
// AITask behaviours beside it) in a cycle for as long as it lives. It handles one item type
// only: it picks up nothing else, says when its slot for that type is full (OnItemMaxOut)
// and when it has handed out its last one (OnItemsDeplete), which is what ends its tasks.
// A bean worker swings its stick while it stands at a tree, as the player does.
//
//   {"type": "Worker", "SpeedLevels": [2.8, 3.4, 4.0, 4.8], "TargetItemType": "Bean_red",
//    "TypeData": {"asset": "Items"}, "CanAutoDeplete": true, "CanGetFruit": true,
//    "Anim": {"ref": "graphics"}, "Stick": {"ref": "stick"},
//    "Tasks": [{"ref": "fetch"}, {"ref": "deliver"}],
//    "RawCarryDatas": [{"ref": "back"}, {"ref": "hand"}]}
//
// The object carries the NavAgent, a kinematic Rigidbody with a solid volume (stations,
// areas and trees meet it) and the tasks; the pick-up sphere lives on a child on a layer that
// meets items, with a PickUpVolume beside it (see PickUpVolume.h). Anim has the float
// "Offset", the bool "IsRunning", layer 1 with "Swing" and "Idle" and layer 2 for carrying
// in the hands.
#include <vector>

#include "items/Carrier.h"
#include "items/ItemTypeData.h"
#include "platform/core/Event.h"
#include "production/TreeContacts.h"
#include "workers/AITask.h"

class Animator;
class NavAgent;

class Worker : public Carrier {
    COFFEE_COMPONENT(Worker, Carrier)

    std::vector<float> SpeedLevels;   ///< agent speed per speed level, metres per second
    std::vector<Ref<AITask>> Tasks;   ///< the tasks in the order they run, at least one
    ItemType TargetItemType = ItemType::Bean_red;  ///< the one type it handles
    Ref<ItemTypeData> TypeData;       ///< the catalogue: which slot TargetItemType goes in
    bool CanAutoDeplete = false;      ///< stations and areas engage it when it walks in
    Event<> OnItemMaxOut;             ///< a pick left the slot of TargetItemType full
    Event<> OnItemsDeplete;           ///< a hand-out left no arrived item of TargetItemType
    Ref<Animator> Anim;               ///< handed to every task
    bool CanGetFruit = false;         ///< swings its stick while it touches a tree
    Ref<GameObject> Stick;            ///< the stick model, shown only in axe mode; carries the TreeHit
    int CurrentTaskIndexs = 0;        ///< index into Tasks of the running task
    Ref<AITask> CurrentTask;          ///< the running task; none before the first start
    int TreeCount = 0;                ///< "Tree" volumes touched now (only when CanGetFruit)

    NavAgent* Agent() const { return agent_.Get(); }

    // Called on a template: a copy from its pool, placed at `Position` and switched on.
    Worker* Create(Vec3 Position);

    // The carrier's set-up, then the agent on the worker's own object.
    void ObjectInitiated() override;
    bool AutoDeplete() const override { return CanAutoDeplete; }
    bool IsPlayer() const override { return false; }
    // Takes only TargetItemType; after any offer of that type, a full slot raises
    // OnItemMaxOut (again, if it was full already) and ends axe mode.
    bool PickItem(Item* item) override;
    using Carrier::GetItem;
    Item* GetItem(ItemType Type) override;
    void OnTriggerEnter(Collider* other) override;
    void OnTriggerExit(Collider* other) override;

    // A speed level beyond SpeedLevels leaves the speed as it is.
    virtual void SetSpeedLevel(int Level);
    // Levels only the slot that holds TargetItemType.
    using Carrier::SetCapacityLevel;
    virtual void SetCapacityLevel(int Level);

    // The running task's end (subscribed to its OnTaskFinish): the next task starts at once.
    void Taskfinsihed();

    void Start() override;
    void Update() override;

protected:
    void SetAutoDeplete(bool value) override { CanAutoDeplete = value; }
    // Each time the list starts over (and once at the start); nothing in Worker.
    virtual void OnTasksReset() {}

public:
    // Stepping aside (see StepAside below).
    static constexpr float kStuckSeconds = 2.0f;  ///< walking without headway this long
    static constexpr float kHeadway = 0.25f;      ///< metres that count as getting somewhere
    static constexpr float kAsideSeconds = 0.8f;  ///< longest a step aside lasts
    static constexpr float kAsideReach = 1.2f;    ///< metres sideways it steps

private:
    ItemCarryType CarryType() const;
    void StartCurrentTask();
    void AxeMode(bool on);
    void UpdateHandLayer();

    // Walking workers that meet head-on where neither can pass (two coming in to a machine's
    // point as a third leaves it) push against each other for good. One that has made no
    // headway for kStuckSeconds while walking steps aside for a moment, to a free spot
    // beside it, and then walks on to where it was going; its task waits meanwhile.
    // True while it steps aside.
    bool StepAside();

    Ref<NavAgent> agent_;
    TreeContacts trees_;  // the "Tree" volumes counted in TreeCount
    Vec3 progressFrom_;       // where it stood when it last made headway
    double progressAt_ = 0;   // and when
    bool aside_ = false;      // stepping aside now
    Vec3 asideTo_, resumeTo_;
    double asideUntil_ = 0;
    int startDepth_ = 0;                // task starts nested inside one another's StartTask
};

// Notes.
//
// Finishing is synchronous: a task that finishes inside its own StartTask (a fetch while the
// worker still holds its item) starts the next one within the same call. A list in which
// every task can do that would never return; the level checker refuses such lists, and a
// worker that meets one anyway stops after one round with an error line.
//
// Trees are counted by volume, as the player counts them: a tree destroyed while the worker
// stands in it arrives as a null exit, and only the list knows which count that was.
