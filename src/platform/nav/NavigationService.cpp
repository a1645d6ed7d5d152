#include "platform/nav/NavigationService.h"

#include <algorithm>
#include <string>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/ScratchList.h"
#include "platform/core/Transform.h"
#include "platform/nav/NavAgent.h"
#include "platform/nav/NavMeshSurface.h"
#include "platform/nav/RecastNav.h"
#include "platform/physics/Collider.h"

namespace {

// The service outlives every scene and is never freed: components may still leave it
// while static objects are torn down at exit.
NavigationService*& Instance() {
    static NavigationService* instance = nullptr;
    return instance;
}

// The bake sees a collider as a box in the collider's own frame: a box as it is, a sphere
// or a capsule as the box around it (before the object's scale, which the placement holds).
NavBox BoxOf(const Collider& c, bool walkable) {
    const PhysicsShape shape = c.Shape();
    NavBox box;
    box.world = c.transform()->LocalToWorldMatrix();
    box.center = shape.center;
    box.walkable = walkable;
    switch (shape.kind) {
        case PhysicsShapeKind::Box:
            box.size = shape.size;
            break;
        case PhysicsShapeKind::Sphere:
            box.size = Vec3::One() * (2 * shape.radius);
            break;
        case PhysicsShapeKind::Capsule: {
            box.size = Vec3::One() * (2 * shape.radius);
            const int axis = std::clamp(shape.axis, 0, 2);
            box.size[axis] = std::max(shape.height, 2 * shape.radius);
            break;
        }
    }
    return box;
}

// Every non-trigger collider of the world on the floor or obstacle layers, active or not.
NavBakeSource Gather(uint32_t floorMask, uint32_t obstacleMask) {
    NavBakeSource source;
    for (Collider* c : World::FindObjectsOfType<Collider>(true)) {
        const int layer = c->gameObject()->Layer();
        if (c->isTrigger || layer < 0 || layer > 31) continue;
        const uint32_t bit = 1u << layer;
        if (floorMask & bit)
            source.boxes.push_back(BoxOf(*c, true));
        else if (obstacleMask & bit)
            source.boxes.push_back(BoxOf(*c, false));
    }
    return source;
}

bool SameSettings(const NavBakeSettings& a, const NavBakeSettings& b) {
    return a.agentRadius == b.agentRadius && a.agentHeight == b.agentHeight &&
           a.agentMaxClimb == b.agentMaxClimb && a.agentMaxSlope == b.agentMaxSlope &&
           a.cellSize == b.cellSize && a.cellHeight == b.cellHeight &&
           a.minRegionArea == b.minRegionArea && a.mergeRegionArea == b.mergeRegionArea &&
           a.maxEdgeLength == b.maxEdgeLength;
}

template <class T>
void Erase(std::vector<T*>& v, T* item) {
    v.erase(std::remove(v.begin(), v.end(), item), v.end());
}

}  // namespace

NavigationService::NavigationService() : server_(CreateRecastNav()) {}

NavigationService& NavigationService::Get() {
    NavigationService*& instance = Instance();
    if (!instance) instance = new NavigationService();
    if (!instance->joined_) {
        World::AddService(instance);
        instance->joined_ = true;
    }
    return *instance;
}

NavigationService* NavigationService::Current() {
    NavigationService* instance = Instance();
    return instance && instance->joined_ ? instance : nullptr;
}

bool NavigationService::Bake() {
    dirty_ = false;
    if (surfaces_.empty()) {
        Log::Error("nav: nothing to bake, no NavMeshSurface is enabled");
        return false;
    }
    const NavMeshSurface* first = surfaces_.front();
    const NavBakeSettings settings = first->Settings();
    uint32_t floorMask = 0, obstacleMask = 0;
    for (const NavMeshSurface* s : surfaces_) {
        floorMask |= s->FloorMask();
        obstacleMask |= s->ObstacleMask();
        if (s != first && !SameSettings(s->Settings(), settings))
            Log::Error("nav: the NavMeshSurface of '" + s->gameObject()->Path() +
                       "' has other bake settings than the one of '" + first->gameObject()->Path() +
                       "'; the mesh is baked with the latter's");
    }
    // A layer that is floor for one surface is floor, whatever another one says.
    const NavBakeSource source = Gather(floorMask, obstacleMask & ~floorMask);
    ++bakes_;
    if (!server_->Bake(source, settings)) {
        Log::Error("nav: the navigation mesh of '" + first->gameObject()->Path() +
                   "' could not be baked (see above)" +
                   (server_->HasMesh() ? "; the previous mesh stays" : "; agents stay off the mesh"));
        return false;
    }
    floor_.Set(source.boxes, settings.cellHeight);
    for (NavAgent* a : std::vector<NavAgent*>(agents_)) a->AfterBake();
    return true;
}

void NavigationService::OnSceneLoaded() {
    if (!surfaces_.empty()) Bake();
}

void NavigationService::BeginFrame() {
    if (dirty_ && !surfaces_.empty()) Bake();
    dirty_ = false;
}

void NavigationService::PreLateUpdate(float dt) {
    // A borrowed copy: agents may join or leave while they move, and the copy allocates
    // nothing once warm.
    ScratchList<NavAgent*> agents;
    agents->assign(agents_.begin(), agents_.end());
    for (NavAgent* a : *agents) a->PushToServer();
    server_->Update(dt);
    for (NavAgent* a : *agents) a->PullFromServer(dt);
}

void NavigationService::Join(NavMeshSurface* surface) {
    if (std::find(surfaces_.begin(), surfaces_.end(), surface) != surfaces_.end()) return;
    surfaces_.push_back(surface);
    dirty_ = true;
}

void NavigationService::Leave(NavMeshSurface* surface) {
    if (std::find(surfaces_.begin(), surfaces_.end(), surface) == surfaces_.end()) return;
    Erase(surfaces_, surface);
    if (surfaces_.empty()) {
        // Dropped at once: the next scene's agents join before its bake and must not be
        // placed on this scene's floor.
        server_->Clear();
        floor_.Clear();
        dirty_ = false;
    } else {
        dirty_ = true;
    }
    LeaveIfUnused();
}

void NavigationService::Join(NavAgent* agent) {
    if (std::find(agents_.begin(), agents_.end(), agent) == agents_.end()) agents_.push_back(agent);
}

void NavigationService::Leave(NavAgent* agent) {
    Erase(agents_, agent);
    LeaveIfUnused();
}

void NavigationService::LeaveIfUnused() {
    if (!surfaces_.empty() || !agents_.empty()) return;
    World::RemoveService(this);
    joined_ = false;
    server_ = CreateRecastNav();
    floor_.Clear();
    dirty_ = false;
    bakes_ = 0;
}
