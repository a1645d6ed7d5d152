// The player's physics step: the ground probes cost one ray on open floor and up to
// 1 + 2 x (probes per side) rays at an edge they cannot get round. Each iteration is one
// fixed step of the whole world (the player, a 40 m floor and the physics step itself).
#include <benchmark/benchmark.h>

#include "items/CarryData_Column.h"
#include "items/CarryData_Line.h"
#include "platform/core/DelayedCalls.h"
#include "platform/core/FrameLoop.h"
#include "platform/core/Layers.h"
#include "platform/core/Log.h"
#include "platform/core/Routine.h"
#include "platform/core/Time.h"
#include "platform/core/World.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Rigidbody.h"
#include "player/PlayerController.h"
#include "support/EngineReset.h"

namespace {

PlayerController* Shop(float maxAngle) {
    ResetEngineState();
    Layers::Reset();
    Layers::SetName(3, "Ground");
    Layers::SetName(6, "Player");

    GameObject* floor = GameObject::Create("Floor");
    floor->SetLayer(3);
    floor->transform()->SetPosition({0, -0.5f, 0});
    floor->AddComponent<BoxCollider>()->size = {40, 1, 40};

    GameObject* root = GameObject::Create("Player");
    root->SetActive(false);
    root->SetLayer(6);
    root->AddComponent<Rigidbody>()->freezeRotation = true;
    auto* capsule = root->AddComponent<CapsuleCollider>();
    capsule->radius = 0.35f;
    capsule->height = 1.8f;
    capsule->center = {0, 0.9f, 0};
    capsule->friction = 0;
    GameObject* graphics = GameObject::Create("Graphics", root->transform());
    auto* back = GameObject::Create("Back", graphics->transform())->AddComponent<CarryData_Column>();
    back->CarryType = ItemCarryType::Back;
    back->ColumnCount = 3;
    back->CapacityLevels = {6};
    auto* hand = GameObject::Create("Hand", graphics->transform())->AddComponent<CarryData_Line>();
    hand->CarryType = ItemCarryType::Hand;
    hand->ColumnMax = 10;
    hand->CapacityLevels = {4};
    auto* player = root->AddComponent<PlayerController>();
    player->RawCarryDatas = {back, hand};
    player->Graphics = graphics->transform();
    player->PlayerSpeeds = {5.5f};
    player->RotationSpeed = 12;
    player->stayOnGroundStep = 10;
    player->stayOnGroundMaxAngle = maxAngle;
    player->radius = 0.45f;
    player->GroundMask.value = 1u << 3;
    root->SetActive(true);
    FrameLoop::Frame(0.02f);
    player->CanMove = true;
    return player;
}

void Step(benchmark::State& state, Vec3 at, Vec3 direction) {
    Log::Capture quiet;  // no input manager here: the steps are driven by hand
    PlayerController* player = Shop(float(state.range(0)));
    for (auto _ : state) {
        // Back to the same spot each time, so every step probes the same ground.
        player->transform()->SetPosition(at);
        player->MoveDirection = direction;
        player->Speed = 5.5f;
        FrameLoop::Frame(0.02f);
    }
    World::Clear();
}

// Open floor: the straight-ahead probe hits.
void BM_PlayerStepOpenFloor(benchmark::State& state) { Step(state, {0, 0, 0}, {0, 0, 1}); }
// Facing straight off the floor's edge: every probe of the fan misses.
void BM_PlayerStepFacingTheEdge(benchmark::State& state) { Step(state, {19.9f, 0, 0}, {1, 0, 0}); }

}  // namespace

BENCHMARK(BM_PlayerStepOpenFloor)->Arg(70);
BENCHMARK(BM_PlayerStepFacingTheEdge)->Arg(30)->Arg(70)->Arg(90);
