#include "platform/app/Engine.h"

#include "platform/core/DelayedCalls.h"
#include "platform/core/FrameLoop.h"
#include "platform/core/Log.h"
#include "platform/core/Routine.h"
#include "platform/core/Time.h"
#include "platform/core/World.h"
#include "platform/data/Levels.h"
#include "platform/input/Input.h"
#include "platform/prefs/Prefs.h"

namespace {
// Input is read at the start of a frame and the frame's preference writes are committed
// at its end, so a save event is all or nothing.
class InputAndPrefs : public EngineService {
public:
    void BeginFrame() override { Input::BeginFrame(); }
    void AfterFrame() override { Prefs::Commit(); }
};
InputAndPrefs& FrameHooks() {
    static InputAndPrefs s;
    return s;
}

std::vector<std::string>& EngineProblems() {
    static std::vector<std::string> p;
    return p;
}
}  // namespace

bool Engine::Open(const std::string& levelsFolder) {
    EngineProblems().clear();
    // The folder is read and every scene built once, before the first one runs: a broken
    // gameplay scene never leaves the game half-started after the boot scene, and the
    // scenes that run are the ones that were checked.
    bool ok = Levels::Open(levelsFolder);
    ok = Levels::CheckScenes() && ok;
    if (!ok) {
        EngineProblems() = Levels::Problems();
        Levels::Close();  // nothing of a refused level outlives this call
        return false;
    }
    Time::Reset();
    Time::SetFixedDeltaTime(Levels::Settings().physicsStep);
    FrameLoop::ResetClock();
    World::AddService(&FrameHooks());
    SceneManager::Reset();
    SceneManager::SetLoader([](int index) {
        if (Levels::LoadScene(index)) return true;
        for (const auto& p : Levels::Problems()) Log::Error("level: " + p);
        return false;
    });
    return true;
}

const std::vector<std::string>& Engine::Problems() { return EngineProblems(); }

bool Engine::Start(int buildIndex) { return SceneManager::LoadSceneNow(buildIndex); }

void Engine::Frame(float dt) { FrameLoop::Frame(dt); }

void Engine::Focus(bool focused) {
    World::BroadcastFocus(focused);
    Prefs::Commit();
}

void Engine::Quit() {
    World::BroadcastQuit();
    Prefs::Commit();
}

void Engine::Shutdown() {
    World::Clear();
    World::RemoveService(&FrameHooks());
    DelayedCalls::Clear();
    Levels::Close();
    Prefs::Close();
}
