// Cost of the animation service per frame: many ClipPlayers each moving three children
// (the shop's bouncing items), and Animators running two layers with crossfades (the
// customers and workers), stepped through the real frame loop.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/anim/AnimationClip.h"
#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorController.h"
#include "platform/anim/ClipPlayer.h"
#include "platform/core/DelayedCalls.h"
#include "platform/core/FrameLoop.h"
#include "platform/core/Routine.h"
#include "platform/core/Time.h"
#include "platform/core/World.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;

// Each benchmark calls this first and last. The services are static, so objects and delayed calls
// left by one run would otherwise be stepped by the next. The closing call matters as well:
// components keep raw pointers to clips and a controller that are locals of the benchmark, so the
// world has to be emptied before those go out of scope.
void ResetEngine() {
    World::Clear();
    DelayedCalls::Clear();
    Routines::Clear();
    Time::Reset();
    FrameLoop::ResetClock();
}

// The three track paths are relative to the animated object and have to match the hierarchy that
// Rig builds, where Arm and Head hang under Body.
std::unique_ptr<AnimationClip> Bounce(const std::string& name, float height) {
    auto clip = std::make_unique<AnimationClip>();
    clip->SetName(name);
    clip->length = 0.6f;
    clip->loop = true;
    for (const char* path : {"Body", "Body/Arm", "Body/Head"}) {
        ClipTrack t;
        t.path = path;
        t.position = {{0, {0, 0, 0}}, {0.3f, {0, height, 0}}, {0.6f, {0, 0, 0}}};
        t.rotation = {{0, Quat::Euler(0, 0, 0)}, {0.3f, Quat::Euler(0, 90, 0)}, {0.6f, Quat::Euler(0, 180, 0)}};
        // The squash key sits at 0.15 s, while position and rotation have their middle key at 0.3
        // s, so the tracks do not share key times.
        t.scale = {{0, {1, 1, 1}}, {0.15f, {1.2f, 0.8f, 1.2f}}, {0.6f, {1, 1, 1}}};
        clip->tracks.push_back(t);
    }
    clip->Prepare();
    return clip;
}

GameObject* Rig(const std::string& name) {
    GameObject* root = GameObject::CreateDetached(name);
    GameObject* body = GameObject::CreateDetached("Body");
    body->transform()->SetParent(root->transform(), false);
    for (const char* child : {"Arm", "Head"})
        GameObject::CreateDetached(child)->transform()->SetParent(body->transform(), false);
    return root;
}

void BM_ClipPlayers(benchmark::State& state) {
    ResetEngine();
    auto clip = Bounce("Bounce", 1);
    for (int i = 0; i < state.range(0); ++i) {
        GameObject* go = Rig("Item");
        // The player gets a bare pointer and the caller's unique_ptr keeps ownership, so one clip
        // serves all players.
        go->AddComponent<ClipPlayer>()->defaultClip = clip.get();
        World::Place(go);
    }
    for (auto _ : state) FrameLoop::Frame(kDt);
    // One item is one player advanced by one frame, which makes the rates of the 10, 100 and 500
    // runs comparable.
    state.SetItemsProcessed(state.iterations() * state.range(0));
    ResetEngine();
}
BENCHMARK(BM_ClipPlayers)->Arg(10)->Arg(100)->Arg(500);

void BM_AnimatorsTwoLayers(benchmark::State& state) {
    ResetEngine();
    auto walk = Bounce("Walk", 1);
    auto idle = Bounce("Idle", 0.2f);
    auto wave = Bounce("Wave", 0.5f);
    AnimatorController ctrl;
    ctrl.SetName("Customer");
    ctrl.parameters = {{"IsRunning", AnimatorParameterType::Bool, {}, {}}};
    AnimatorTransition toWalk;
    toWalk.to = "Walk";
    toWalk.duration = 0.2f;
    toWalk.conditions.push_back({"IsRunning", AnimatorCondition::Op::Plain, {}, {}});
    // Copying toWalk keeps the 0.2 s duration and the condition on IsRunning. Only the target and
    // the test change below, so this transition fires when the flag equals false.
    AnimatorTransition toIdle = toWalk;
    toIdle.to = "Idle";
    toIdle.conditions[0].op = AnimatorCondition::Op::Equals;
    toIdle.conditions[0].value = false;
    AnimatorLayer base;
    base.name = "Base";
    base.states = {{"Idle", idle.get(), 1, {toWalk}, {}}, {"Walk", walk.get(), 1, {toIdle}, {}}};
    AnimatorLayer upper;
    upper.name = "Upper";
    upper.weight = 0.5f;
    // The upper layer has a single state and no transitions, so crossfades happen in the base
    // layer only.
    upper.states = {{"Wave", wave.get(), 1, {}, {}}};
    // The layers are copied into the controller here, so later changes to base or upper would not
    // reach it.
    ctrl.layers = {base, upper};
    ctrl.Prepare();

    std::vector<Animator*> animators;
    for (int i = 0; i < state.range(0); ++i) {
        GameObject* go = Rig("Customer");
        auto* a = go->AddComponent<Animator>();
        a->controller = &ctrl;
        World::Place(go);
        animators.push_back(a);
    }
    // Starting at 0 makes the very first timed frame flip the flag, then frames 30, 60 and so on.
    int frame = 0;
    for (auto _ : state) {
        // Everyone switches between walking and standing twice a second: a crossfade is
        // running most of the time.
        if (frame++ % 30 == 0)
            for (Animator* a : animators) a->SetBool("IsRunning", !a->GetBool("IsRunning"));
        FrameLoop::Frame(kDt);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    ResetEngine();
}
BENCHMARK(BM_AnimatorsTwoLayers)->Arg(10)->Arg(100)->Arg(500);

}  // namespace
