#pragma once
// A clean world with a "Ground" and an "Obstacle" layer, and the pieces the navigation
// component tests build their levels from: floor slabs and blocks as box colliders, a
// surface, agents, and a way to walk an agent frame by frame.
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Layers.h"
#include "platform/nav/NavAgent.h"
#include "platform/nav/NavMeshSurface.h"
#include "platform/nav/NavigationService.h"
#include "platform/physics/BoxCollider.h"
#include "support/EngineTest.h"

namespace navworld {

inline constexpr int kGround = 3;
inline constexpr int kObstacle = 13;

/// Ground distance, ignoring height.
inline float Flat(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

/// Ground distance from `p` to an upright, unturned box footprint; negative inside.
inline float Clearance(Vec3 p, Vec3 boxCenter, Vec3 boxSize) {
    const float dx = std::fabs(p.x - boxCenter.x) - boxSize.x * 0.5f;
    const float dz = std::fabs(p.z - boxCenter.z) - boxSize.z * 0.5f;
    if (dx <= 0 && dz <= 0) return std::max(dx, dz);
    return std::hypot(std::max(dx, 0.0f), std::max(dz, 0.0f));
}

struct Walk {
    std::vector<Vec3> positions;  ///< the object's position after each frame
    std::vector<Quat> rotations;  ///< its rotation after each frame
    bool arrived = false;         ///< came to rest with a planned path
};

}  // namespace navworld

class NavWorld : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Layers::Reset();
        Layers::SetName(navworld::kGround, "Ground");
        Layers::SetName(navworld::kObstacle, "Obstacle");
    }
    void TearDown() override {
        EngineTest::TearDown();
        Layers::Reset();
    }

    /// A box collider centred at `center` (world), on `layer`.
    static BoxCollider* Box(const char* name, Vec3 center, Vec3 size, int layer) {
        GameObject* go = GameObject::Create(name);
        go->SetLayer(layer);
        go->transform()->SetPosition(center);
        auto* box = go->AddComponent<BoxCollider>();
        box->size = size;
        return box;
    }
    /// A 0.2 m thick Ground slab whose top face is at `top.y`.
    static BoxCollider* Floor(Vec3 top, float sizeX, float sizeZ) {
        return Box("Floor", {top.x, top.y - 0.1f, top.z}, {sizeX, 0.2f, sizeZ}, navworld::kGround);
    }
    /// An Obstacle block standing on the floor at `base`.
    static BoxCollider* Block(Vec3 base, Vec3 size) {
        return Box("Block", {base.x, base.y + size.y * 0.5f, base.z}, size, navworld::kObstacle);
    }
    static NavMeshSurface* Surface() {
        auto* s = GameObject::Create("Navigation")->AddComponent<NavMeshSurface>();
        s->layers = {"Ground"};
        s->obstacleLayers = {"Obstacle"};
        return s;
    }
    static NavAgent* Agent(Vec3 position, float stoppingDistance = 0) {
        GameObject* go = GameObject::Create("Agent");
        go->transform()->SetPosition(position);
        auto* agent = go->AddComponent<NavAgent>();
        agent->stoppingDistance = stoppingDistance;
        return agent;
    }

    /// Steps frames until the agent rests (a planned path and no speed) or `maxFrames` pass.
    static navworld::Walk WalkOn(NavAgent* agent, int maxFrames = 1200) {
        navworld::Walk walk;
        for (int i = 0; i < maxFrames; ++i) {
            Frames(1);
            walk.positions.push_back(agent->transform()->Position());
            walk.rotations.push_back(agent->transform()->Rotation());
            if (agent->hasPath() && !agent->pathPending() && agent->velocity() == Vec3::Zero()) {
                walk.arrived = true;
                break;
            }
        }
        return walk;
    }

    static int AgentCount() {
        NavigationService* nav = NavigationService::Current();
        return nav ? nav->Server().AgentCount() : 0;
    }
};
