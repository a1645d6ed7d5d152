#pragma once
// The spot on the floor where the player opens the worker shop by standing on it: a bar fills
// over OpenDuration seconds while the player stands there (and drains at the same pace once
// they step off), and when it is full the shop panel opens. It hires the workers the shop
// sells and keeps the workers' capacity and speed levels, pushing every raise to the workers
// it spawned.
//
// As a tutorial step it waits until the wallet holds TutorialCashAmount, then lights up (its
// volume was off until then) and is done when the shop it opened is closed again.
//
//   {"type": "WorkerStation", "GlowObject": {"ref": "station_glow"}, "col": {"ref": "station"},
//    "WorkerPrefab": [{"template": "Worker_Cashier"}, {"template": "Worker_CoffeeShop"},
//                     {"template": "Worker_DriveThrough"}, {"template": "Worker_FruitBearer"}],
//    "OpenDuration": 1.2, "WorkerSpawnPos": {"ref": "station_spawn"}, "FillBar": {"ref": "station_bar"},
//    "TutorialCashAmount": 100}
//
// col is the trigger volume on the station's own object. The station is set up by the HUD
// (UIManager calls Initate when it is created).
#include <map>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Event.h"
#include "tutorial/ITutorialTarget.h"
#include "workers/Worker.h"
#include "workers/WorkerType.h"

class Collider;
class Image;

class WorkerStation : public Behaviour, public ITutorialTarget {
    COFFEE_COMPONENT(WorkerStation, Behaviour)

    /// The station of the scene, set by Initate.
    static inline Ref<WorkerStation> Instance;

    Ref<GameObject> GlowObject;             ///< the highlight, lit for the tutorial step
    Ref<Collider> col;                      ///< the station's trigger volume, on its own object
    std::vector<Ref<Worker>> WorkerPrefab;  ///< one template per WorkerType, by value
    float OpenDuration = 0;                 ///< seconds of standing that open the shop, > 0
    Ref<Transform> WorkerSpawnPos;          ///< hired workers appear within a metre of it
    Ref<Image> FillBar;                     ///< shows FillTimer / OpenDuration
    int TutorialCashAmount = 0;             ///< cash the wallet must hold before the tutorial step begins
    float FillTimer = 0;                    ///< seconds of fill, 0 .. OpenDuration
    int TimeScale = 0;                      ///< 1 filling, -1 draining, 0 idle or open
    std::map<WorkerType, std::vector<Ref<Worker>>> Workers;  ///< spawned in this scene, by type, in order

    /// The workers' levels, for as long as the app runs; only ever raised, and back to 0
    /// when the next level loads.
    static inline int WorkerCapacityLevel = 0;
    static inline int WorkerSpeedLevel = 0;
    /// Raised with the new level when it rises; every spawned worker listens.
    static inline Event<int> OnWorkerCapacityUpgrade;
    static inline Event<int> OnWorkerSpeedUpgrade;

    void Initate();
    // Hires one worker of that type near WorkerSpawnPos, at the levels bought so far.
    void SpawnWorker(WorkerType Type);
    // Each logs its line; only a level above the current one changes anything.
    static void SetCapacityLevel(int Level);
    static void SetSpeedLevel(int Level);
    // Listener of the HUD's panel event: a closed shop empties the bar.
    void OnPanelOpen(bool Open);

    // ---- ITutorialTarget
    Vec3 BasePoint() const override;
    Vec2 PointerAreaSize() const override { return {3, 3}; }
    void OnTutorialTargeted() override;
    void TutorialPrepare() override;

    void Update() override;
    void OnTriggerEnter(Collider* other) override;
    void OnTriggerExit(Collider* other) override;
    void OnDestroy() override;

private:
    void OpenShop();
    void ShowFill();
    void Begin();
    // The wallet's OnCashUpdate while the step waits for TutorialCashAmount.
    void CheckCash();
    static void ForgetLevels();

    bool stepRunning_ = false;   // the tutorial step has begun and is not done
    bool openedInStep_ = false;  // the shop was opened by this station while the step ran
};

// Notes.
//
// The levels are static so that a worker hired later, or re-hired at the next set-up, starts
// at what was bought. When the level changes (LevelLoad::OnSceneChange) they go back to 0 and
// both events forget their listeners: the shop's stored levels are wiped then too, and the
// workers of the old scene are gone with it.
//
// The tutorial step is done when the shop it opened is closed, not the moment it opens: the
// next step may turn the camera, which must not happen under the open shop.
