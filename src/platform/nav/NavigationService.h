#pragma once
// Runs the navigation server for the scene: bakes the surfaces when the scene loads and
// moves the agents once a frame, after Update, delayed calls and routines and before
// LateUpdate, so LateUpdate (cameras, labels) sees where the agents went.
//
// It exists while surfaces or agents are enabled: the first one to be enabled sets it up
// and joins it to the frame, the last one to leave drops its mesh and takes it out of the
// frame again. So it works the same in the game and in tests that only step frames.
#include <memory>
#include <vector>

#include "platform/core/World.h"
#include "platform/nav/NavFloor.h"
#include "platform/nav/NavServer.h"

class NavAgent;
class NavMeshSurface;

class NavigationService final : public EngineService {
public:
    /// The service, set up and joined to the frame if it was not.
    static NavigationService& Get();
    /// The service while surfaces or agents use it, else null.
    static NavigationService* Current();

    NavServer& Server() { return *server_; }
    const NavServer& Server() const { return *server_; }
    const NavFloor& Floor() const { return floor_; }

    /// Bakes every enabled surface into one mesh now. False, with the previous mesh kept,
    /// when there is no surface or the bake failed (logged).
    bool Bake();
    /// Bakes done since the service was set up (tests and diagnostics).
    int BakeCount() const { return bakes_; }

    void OnSceneLoaded() override;
    void BeginFrame() override;
    void PreLateUpdate(float dt) override;

    void Join(NavMeshSurface* surface);
    void Leave(NavMeshSurface* surface);
    void Join(NavAgent* agent);
    void Leave(NavAgent* agent);

private:
    NavigationService();
    void LeaveIfUnused();

    std::unique_ptr<NavServer> server_;
    NavFloor floor_;
    std::vector<NavMeshSurface*> surfaces_;  ///< enabled, in the order they were enabled
    std::vector<NavAgent*> agents_;          ///< enabled
    bool dirty_ = false;                     ///< the set of surfaces changed since the last bake
    bool joined_ = false;                    ///< in the world's service list
    int bakes_ = 0;
};
