/*
 * Drives component lifecycles, frame phases, deferred destruction and scene changes from one
 * shared State. Activation and enabling lead to DeliverEnable, which lists a component as active
 * and queues its Start; the phase functions then walk that list and call only started components.
 * Destruction requests wait in queues as handles until EndFrame drains them, closes the gaps in
 * the active list and finally runs a requested scene load. Services are walked separately, over a
 * copy of their sorted list.
 */
#include "platform/core/World.h"

#include <algorithm>

#include "platform/core/Behaviour.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Routine.h"
#include "platform/core/ScratchList.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"

namespace {
struct TimedDestroy {
    // A handle, not a pointer, because the object may be destroyed by other means before its time
    // comes.
    Handle object;
    double time;
};

struct State {
    std::vector<GameObject*> roots;
    // Enabled components in the order they were enabled; holes (nullptr) are left by
    // disabling during a walk and squeezed out at the end of the frame.
    std::vector<Component*> active;
    // Lets EndFrame skip the compaction pass when nothing was disabled.
    size_t holes = 0;
    std::vector<Handle> pendingStart;
    std::vector<Handle> destroyQueue;
    std::vector<Handle> componentDestroyQueue;
    std::vector<TimedDestroy> timedDestroy;
    std::vector<EngineService*> services;
    // What a phase walks: a copy of `services`, renewed only when that changed and no walk
    // is in progress, so a service added or removed during a phase changes the next one and
    // a frame copies nothing.
    std::vector<EngineService*> calling;
    bool servicesChanged = false;
    // Depth of nested service walks; `calling` may be replaced only while this is 0.
    int walking = 0;
};

State& S() {
    // Built on the first call, so the state is ready even for a caller that runs during static
    // initialisation.
    static State s;
    return s;
}

// Each listed component knows its place, so leaving the list costs nothing however long
// it is (pooled items come and go by the hundred).
void AddActive(Component* c) {
    c->activeSlot_ = int(S().active.size());
    S().active.push_back(c);
}

void RemoveActive(Component* c) {
    // A slot of -1 means not listed, which makes a second removal harmless.
    if (c->activeSlot_ < 0) return;
    // Nulling the slot instead of erasing it keeps every other component's activeSlot_ and the
    // index of a running walk valid.
    S().active[size_t(c->activeSlot_)] = nullptr;
    c->activeSlot_ = -1;
    ++S().holes;
}

void DeliverEnable(Component* c) {
    if (c->enableDelivered_ || c->destroyed_) return;
    // The flag and the lists are settled before OnEnable runs, so a handler that disables its own
    // component finds a state DeliverDisable can undo.
    c->enableDelivered_ = true;
    AddActive(c);
    // Disabling and enabling again before Start queues the handle twice; RunPendingStarts skips
    // the second because started_ is set by then.
    if (!c->started_) S().pendingStart.push_back(c->GetHandle());
    c->OnEnable();
}

void DeliverDisable(Component* c) {
    // OnDisable is paired with a delivered OnEnable; a component that never got one hears nothing.
    if (!c->enableDelivered_) return;
    c->enableDelivered_ = false;
    RemoveActive(c);
    c->OnDisable();
}

template <class F>
void ForEachComponentSnapshot(GameObject* go, F&& f) {
    // Callbacks may add or destroy components, so the walk goes over copied handles: one that no
    // longer resolves is skipped, and one added meanwhile is not visited.
    ScratchList<Handle> handles;
    for (const auto& c : go->Components()) handles->push_back(c->GetHandle());
    for (Handle h : *handles)
        if (auto* c = static_cast<Component*>(Object::Resolve(h))) f(c);
}

template <class F>
void WalkActive(F&& f) {
    // Callbacks can grow this vector and move its storage, hence access by index. With five
    // entries, a component in slot 2 that is disabled and enabled again lands in slot 5, beyond n,
    // and is not reached from there in this walk.
    auto& a = S().active;
    size_t n = a.size();  // components enabled during the walk wait for the next frame
    for (size_t i = 0; i < n; ++i) {
        Component* c = a[i];
        // The started_ test keeps Update and the other phase calls from reaching a component
        // before its Start.
        if (c && c->started_ && !c->destroyed_) f(c);
    }
}
}  // namespace

void World::ComponentAdded(Component* c) {
    GameObject* go = c->gameObject();
    // On an inactive object nothing happens yet; OnActivated delivers Awake and OnEnable later.
    if (!go->ActiveInHierarchy()) return;
    if (!c->awoken_) {
        // Set before the call, so an Awake that triggers activation again does not run twice.
        c->awoken_ = true;
        c->Awake();
    }
    // Both conditions are tested after Awake, because it may have disabled the component or
    // switched the object off.
    if (c->Enabled() && go->ActiveInHierarchy()) DeliverEnable(c);
}

void World::OnActivated(GameObject* go) {
    ForEachComponentSnapshot(go, [go](Component* c) {
        if (!go->ActiveInHierarchy()) return;  // an earlier callback switched it off again
        if (!c->awoken_) {
            c->awoken_ = true;
            c->Awake();
        }
        if (c->Enabled() && go->ActiveInHierarchy()) DeliverEnable(c);
    });
}

void World::OnDeactivated(GameObject* go) {
    ForEachComponentSnapshot(go, [](Component* c) { DeliverDisable(c); });
    Routines::StopAllOnObject(go);
}

void World::ComponentEnabledChanged(Component* c) {
    GameObject* go = c->gameObject();
    // The change has no immediate effect on an inactive object; OnActivated reads Enabled() when
    // the object comes on.
    if (!go->ActiveInHierarchy()) return;
    if (c->Enabled()) {
        if (!c->awoken_) {
            c->awoken_ = true;
            c->Awake();
        }
        DeliverEnable(c);
    } else {
        DeliverDisable(c);
    }
}

// Takes the component off the active list without calling OnDisable, so a caller that wants that
// callback must run DeliverDisable first. The destroyed_ mark also makes RunPendingStarts pass
// over a handle still queued.
void World::Forget(Component* c) {
    c->destroyed_ = true;
    if (c->enableDelivered_) {
        c->enableDelivered_ = false;
        RemoveActive(c);
    }
}

void World::DeliverDestroy(GameObject* go) {
    // Copied because an OnDestroy handler may change the child list. Children are handled before
    // their parent, so the deepest objects hear OnDestroy first.
    ScratchList<Transform*> kids;
    kids->assign(go->transform()->Children().begin(), go->transform()->Children().end());
    for (Transform* k : *kids) DeliverDestroy(k->gameObject());
    Routines::StopAllOnObject(go);
    ForEachComponentSnapshot(go, [](Component* c) {
        // A component that was never awake gets no OnDestroy, only the bookkeeping in Forget.
        if (c->awoken_ && !c->destroyed_) c->OnDestroy();
        World::Forget(c);
    });
}

void World::Place(GameObject* go, Transform* parent) {
    if (go->InWorld()) {
        // An object already in the world is simply re-parented, keeping its local values.
        go->transform()->SetParent(parent, false);
        return;
    }
    if (go->transform()->Parent()) {
        Log::Error("world: only a top-level detached object can be placed ('" + go->Name() + "')");
        return;
    }
    go->SetInWorld(true);
    // A null or detached parent puts the object at the top of the world.
    if (parent && parent->gameObject()->InWorld()) {
        go->transform()->parent_ = parent;
        // The link is set directly, without Touch, so the version stays unchanged but cached
        // matrices must still be marked stale.
        Transform::PosesChanged();
        parent->children_.push_back(go->transform());
    } else {
        AddRoot(go);
    }
    // Comes last, so callbacks run from here find the object already linked and in the world.
    go->RefreshActiveState();
}

void World::PlaceAll(const std::vector<GameObject*>& tops) {
    for (GameObject* go : tops) {
        if (go->InWorld() || go->transform()->Parent()) continue;
        go->SetInWorld(true);
        AddRoot(go);
    }
    // A separate loop, so that every object is listed before any activation callback can look for
    // another.
    for (GameObject* go : tops) go->RefreshActiveState();
}

const std::vector<GameObject*>& World::Roots() { return S().roots; }

void World::AddRoot(GameObject* go) {
    auto& r = S().roots;
    // Adding an object twice leaves one entry and keeps its place.
    if (std::find(r.begin(), r.end(), go) == r.end()) r.push_back(go);
}

void World::RemoveRoot(GameObject* go) {
    auto& r = S().roots;
    r.erase(std::remove(r.begin(), r.end(), go), r.end());
}

void World::SetRootIndex(GameObject* go, int index) {
    auto& r = S().roots;
    auto it = std::find(r.begin(), r.end(), go);
    if (it == r.end()) return;
    r.erase(it);
    // Clamped after the removal, as in Transform::SetSiblingIndex: with roots [A, B, C], moving C
    // to 0 gives [C, A, B].
    index = std::clamp(index, 0, int(r.size()));
    r.insert(r.begin() + index, go);
}

GameObject* World::Find(const std::string& pathOrName) {
    size_t slash = pathOrName.find('/');
    // Without a slash the length is npos, so `first` is the whole string.
    std::string first = pathOrName.substr(0, slash);
    for (GameObject* root : S().roots) {
        if (!root->ActiveInHierarchy()) continue;
        // A bare name is looked for in a root and its whole subtree before the next root; a path
        // must start with a root's own name.
        if (slash == std::string::npos) {
            if (root->Name() == first) return root;
            if (Transform* t = root->transform()->FindDeep(first))
                if (t->gameObject()->ActiveInHierarchy()) return t->gameObject();
        } else if (root->Name() == first) {
            if (Transform* t = root->transform()->Find(pathOrName.substr(slash + 1)))
                return t->gameObject();
        }
    }
    return nullptr;
}

std::vector<GameObject*> World::FindGameObjectsWithTag(const std::string& tag) {
    std::vector<GameObject*> out;
    // Pushed in reverse so the stack pops in sibling order: root A with children A1 and A2,
    // followed by root B, is visited A, A1, A2, B. An inactive object is dropped with its whole
    // subtree.
    std::vector<GameObject*> stack(S().roots.rbegin(), S().roots.rend());
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        if (!g->ActiveInHierarchy()) continue;
        if (g->CompareTag(tag)) out.push_back(g);
        const auto& kids = g->transform()->Children();
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back((*it)->gameObject());
    }
    return out;
}

void World::RunPendingStarts() {
    // Starts may enable more components; they start in this same pass.
    for (size_t i = 0; i < S().pendingStart.size(); ++i) {
        // The handle is looked up again by index each time, since a Start may grow the vector or
        // destroy a component queued behind it.
        auto* c = static_cast<Component*>(Object::Resolve(S().pendingStart[i]));
        if (!c || c->started_ || c->destroyed_) continue;
        if (!c->enableDelivered_) continue;  // disabled before it started: queued again on enable
        c->started_ = true;
        c->Start();
    }
    S().pendingStart.clear();
}

void World::RunFixedUpdate() {
    // Like the other walks here, this reaches only components that are enabled and already
    // started.
    WalkActive([](Component* c) { c->FixedUpdate(); });
}

void World::RunUpdate() {
    WalkActive([](Component* c) { c->Update(); });
}

void World::RunLateUpdate() {
    WalkActive([](Component* c) { c->LateUpdate(); });
}

void World::BroadcastFocus(bool focus) {
    WalkActive([focus](Component* c) { c->OnApplicationFocus(focus); });
}

void World::BroadcastQuit() {
    WalkActive([](Component* c) { c->OnApplicationQuit(); });
}

void World::QueueDestroy(GameObject* go, float delay) {
    if (delay > 0) {
        // With the clock at 10.0 and a delay of 2.5 the entry falls due at 12.5. pendingDestroy_
        // stays clear, so the object can still be queued for an earlier end of frame.
        S().timedDestroy.push_back({go->GetHandle(), Time::GameTimeExact() + delay});
        return;
    }
    // Keeps an object from entering the queue twice.
    if (go->pendingDestroy_) return;
    go->pendingDestroy_ = true;
    S().destroyQueue.push_back(go->GetHandle());
}

void World::QueueDestroy(Component* c) {
    if (dynamic_cast<Transform*>(c)) {
        Log::Error("world: a Transform cannot be destroyed on its own; destroy its object");
        return;
    }
    S().componentDestroyQueue.push_back(c->GetHandle());
}

void World::EndFrame() {
    auto& s = S();
    double now = Time::GameTimeExact();
    for (auto it = s.timedDestroy.begin(); it != s.timedDestroy.end();) {
        // The small margin lets an entry due at 12.5 go at 12.49995, so rounding does not hold it
        // for another frame.
        if (now + 1e-4 >= it->time) {
            // A delay of 0 only touches destroyQueue, so the iterator into timedDestroy stays
            // valid.
            if (auto* go = static_cast<GameObject*>(Object::Resolve(it->object))) QueueDestroy(go, 0);
            it = s.timedDestroy.erase(it);
        } else {
            ++it;
        }
    }
    // Destruction may queue more destruction (OnDestroy handlers); drain until quiet.
    while (!s.destroyQueue.empty() || !s.componentDestroyQueue.empty()) {
        // The batch is moved out so handlers can queue more while it is walked. The clear() is
        // needed because a moved-from vector has no guaranteed contents.
        auto comps = std::move(s.componentDestroyQueue);
        s.componentDestroyQueue.clear();
        for (Handle h : comps) {
            auto* c = static_cast<Component*>(Object::Resolve(h));
            // The same component may have been queued twice; the second entry stops here.
            if (!c || c->destroyed_) continue;
            GameObject* go = c->gameObject();
            // The order matters: OnDisable, then its routines stop, then OnDestroy, and only then
            // is the component unlisted and removed from its object.
            if (c->enableDelivered_) DeliverDisable(c);
            if (auto* b = dynamic_cast<Behaviour*>(c)) Routines::StopAll(b);
            if (c->awoken_) c->OnDestroy();
            Forget(c);
            go->RemoveComponent(c);
        }
        auto gos = std::move(s.destroyQueue);
        s.destroyQueue.clear();
        // An object already destroyed along with an earlier one in the batch no longer resolves
        // and is skipped.
        for (Handle h : gos)
            if (auto* go = static_cast<GameObject*>(Object::Resolve(h))) GameObject::DestroyImmediate(go);
    }
    if (s.holes > 0) {
        // Slides the live entries down in order and updates their slots: [A, null, C] becomes [A,
        // C], with C's slot going from 2 to 1.
        size_t kept = 0;
        for (Component* c : s.active)
            if (c) {
                c->activeSlot_ = int(kept);
                s.active[kept++] = c;
            }
        s.active.resize(kept);
        s.holes = 0;
    }
    // Runs last, so the old scene's queued destruction is finished before the new scene is built.
    SceneManager::ProcessPendingLoad();
}

void World::AddService(EngineService* svc) {
    auto& v = S().services;
    if (std::find(v.begin(), v.end(), svc) != v.end()) return;
    v.push_back(svc);
    // A stable sort keeps services of equal order in the sequence they were added. `order` is read
    // only here, so set it before adding the service.
    std::stable_sort(v.begin(), v.end(), [](auto* a, auto* b) { return a->order < b->order; });
    S().servicesChanged = true;
}

// A walk in progress still calls the removed service, so it must stay alive until that walk ends.
void World::RemoveService(EngineService* svc) {
    auto& v = S().services;
    v.erase(std::remove(v.begin(), v.end(), svc), v.end());
    S().servicesChanged = true;
}

namespace {
// Calls `f` on every service as the phase began; one removed meanwhile is still called,
// one added meanwhile waits for the next phase.
template <class F>
void WalkServices(F&& f) {
    auto& s = S();
    // A service may start another phase from inside its call. Renewing the list then would disturb
    // the outer loop, so the flag stays set until an outermost walk begins.
    if (s.servicesChanged && s.walking == 0) {
        s.calling = s.services;
        s.servicesChanged = false;
    }
    ++s.walking;
    // By index: a nested walk may not renew the list, but the vector is the same object.
    const size_t n = s.calling.size();
    for (size_t i = 0; i < n; ++i) f(s.calling[i]);
    --s.walking;
}
}  // namespace

void World::ServicesFixedStep(float dt) {
    WalkServices([dt](EngineService* s) { s->FixedStep(dt); });
}
void World::ServicesPreLateUpdate(float dt) {
    WalkServices([dt](EngineService* s) { s->PreLateUpdate(dt); });
}
void World::ServicesRender() {
    WalkServices([](EngineService* s) { s->Render(); });
}
void World::ServicesEndOfFrame() {
    WalkServices([](EngineService* s) { s->EndOfFrame(); });
}
void World::ServicesBeginFrame() {
    WalkServices([](EngineService* s) { s->BeginFrame(); });
}
void World::ServicesAfterFrame() {
    WalkServices([](EngineService* s) { s->AfterFrame(); });
}
void World::ServicesSceneLoaded() {
    WalkServices([](EngineService* s) { s->OnSceneLoaded(); });
}

void World::Clear() {
    // Copied because destroying an object can change the root list. Objects marked to survive
    // scene loads are destroyed here too.
    auto roots = S().roots;
    for (GameObject* g : roots) GameObject::DestroyImmediate(g);
    S().roots.clear();
    for (Component* c : S().active)
        if (c) c->activeSlot_ = -1;
    S().active.clear();
    S().holes = 0;
    S().pendingStart.clear();
    S().destroyQueue.clear();
    S().componentDestroyQueue.clear();
    S().timedDestroy.clear();
    Routines::Clear();
}

// ---- scenes ----------------------------------------------------------------------------

void SceneManager::LoadScene(int buildIndex) { pending_ = buildIndex; }

void SceneManager::DontDestroyOnLoad(GameObject* go) {
    if (!go) return;
    // Only a top-level object can be kept: keep the top of its hierarchy, as engines do.
    Transform* root = go->transform()->Root();
    // LoadSceneNow tests this flag on roots only, so a mark on a child would have no effect.
    root->gameObject()->dontDestroyOnLoad_ = true;
}

bool SceneManager::LoadSceneNow(int buildIndex) {
    auto roots = World::Roots();
    for (GameObject* g : roots)
        if (!g->dontDestroyOnLoad_) GameObject::DestroyImmediate(g);
    // Set before the loader runs, so code called while the scene is being built already sees the
    // new index.
    active_ = buildIndex;
    if (!loader_) {
        Log::Error("scene: no scene loader installed");
        return false;
    }
    // Services hear about the scene only when the loader succeeds; by then its objects exist.
    if (!loader_(buildIndex)) return false;
    World::ServicesSceneLoaded();
    return true;
}

bool SceneManager::ProcessPendingLoad() {
    if (pending_ < 0) return false;
    int index = pending_;
    // Cleared before loading, so a LoadScene call made during the load is kept for a later
    // EndFrame. True means a load was attempted, not that it succeeded.
    pending_ = -1;
    LoadSceneNow(index);
    return true;
}
