#pragma once
// The objects in play and the lifecycle that drives them, plus scene loading.
//
// Frame phases (run by the frame loop, see platform/app/FrameLoop):
//   RunPendingStarts -> FixedUpdate ... -> Update -> delayed calls -> routines ->
//   (services) -> LateUpdate -> (render) -> end-of-frame routines -> EndFrame
// EndFrame destroys what was destroyed during the frame and performs a requested scene
// load.
#include <functional>
#include <string>
#include <vector>

class GameObject;
class Component;
class Behaviour;
class Transform;

// Engine services (physics, navigation, animation, rendering) hook into the frame here.
class EngineService {
public:
    virtual ~EngineService() = default;
    // After a scene's objects exist and before any of them starts (navmesh bake).
    virtual void OnSceneLoaded() {}
    // First thing in a frame, after the clock advanced (input).
    virtual void BeginFrame() {}
    // Last thing in a frame, after destruction and scene loads (the preference commit).
    virtual void AfterFrame() {}
    // One fixed step, after every FixedUpdate of that step (physics step and its events).
    virtual void FixedStep(float /*dt*/) {}
    // After Update, delayed calls and routines, before LateUpdate (animation, navigation).
    virtual void PreLateUpdate(float /*dt*/) {}
    // After LateUpdate (rendering).
    virtual void Render() {}
    // After the end-of-frame routines, before deferred destruction.
    virtual void EndOfFrame() {}
    int order = 0;  // lower runs first within a phase
};

class World {
public:
    // ---- frame phases ----
    static void RunPendingStarts();
    static void RunFixedUpdate();
    static void RunUpdate();
    static void RunLateUpdate();
    static void EndFrame();
    static void ServicesFixedStep(float dt);
    static void ServicesPreLateUpdate(float dt);
    static void ServicesRender();
    static void ServicesEndOfFrame();
    static void ServicesSceneLoaded();
    static void ServicesBeginFrame();
    static void ServicesAfterFrame();

    static void AddService(EngineService* s);
    static void RemoveService(EngineService* s);

    // Places a detached object (and its subtree) into the world under `parent` (or at the
    // top), running Awake/OnEnable for what is active.
    static void Place(GameObject* go, Transform* parent = nullptr);
    // Places several detached top-level objects at once: all of them are in the world
    // before the first Awake runs, as when a scene loads.
    static void PlaceAll(const std::vector<GameObject*>& tops);

    static const std::vector<GameObject*>& Roots();
    // Every component of type T on an object in the world (active only unless asked).
    template <class T>
    static std::vector<T*> FindObjectsOfType(bool includeInactive = false);
    // The same into a vector the caller keeps (cleared first), so a search every frame
    // allocates nothing once the vector has grown.
    template <class T>
    static void FindObjectsOfType(std::vector<T*>& out, bool includeInactive = false);
    template <class T>
    static T* FindObjectOfType(bool includeInactive = false);
    static GameObject* Find(const std::string& pathOrName);
    static std::vector<GameObject*> FindGameObjectsWithTag(const std::string& tag);

    // Focus and quit reach every behaviour in the world.
    static void BroadcastFocus(bool focus);
    static void BroadcastQuit();

    // Destroys everything in the world now (shutdown, tests).
    static void Clear();

    // ---- internal: called by GameObject / Component ----
    static void OnActivated(GameObject* go);
    static void OnDeactivated(GameObject* go);
    static void ComponentEnabledChanged(Component* c);
    static void ComponentAdded(Component* c);
    static void QueueDestroy(GameObject* go, float delay);
    static void QueueDestroy(Component* c);
    static void AddRoot(GameObject* go);
    static void RemoveRoot(GameObject* go);
    static void SetRootIndex(GameObject* go, int index);  // sibling order of top-level objects
    static void Forget(Component* c);
    static void DeliverDestroy(GameObject* go);  // OnDestroy for the subtree
};

class SceneManager {
public:
    // Loads scene `buildIndex` at the end of this frame, replacing the current scene and
    // keeping objects marked to survive.
    static void LoadScene(int buildIndex);
    static int ActiveSceneIndex() { return active_; }
    static void DontDestroyOnLoad(GameObject* go);
    // The data layer installs the function that builds a scene's objects.
    using Loader = std::function<bool(int buildIndex)>;
    static void SetLoader(Loader loader) { loader_ = std::move(loader); }
    // Performs a pending load now; true when one ran. Called by World::EndFrame.
    static bool ProcessPendingLoad();
    // Loads a scene at once (start-up); false when the loader refused it.
    static bool LoadSceneNow(int buildIndex);
    static bool HasPendingLoad() { return pending_ >= 0; }
    static void Reset() {
        active_ = -1;
        pending_ = -1;
    }

private:
    static inline int active_ = -1;
    static inline int pending_ = -1;
    static inline Loader loader_;
};

// ---- template definitions ----
#include "platform/core/GameObject.h"

template <class T>
void World::FindObjectsOfType(std::vector<T*>& out, bool includeInactive) {
    out.clear();
    for (GameObject* root : Roots()) root->GetComponentsInChildren<T>(out, includeInactive, true);
}

template <class T>
T* World::FindObjectOfType(bool includeInactive) {
    for (GameObject* root : Roots())
        if (T* found = root->template GetComponentInChildren<T>(includeInactive)) return found;
    return nullptr;
}

template <class T>
std::vector<T*> World::FindObjectsOfType(bool includeInactive) {
    std::vector<T*> out;
    FindObjectsOfType(out, includeInactive);
    return out;
}
