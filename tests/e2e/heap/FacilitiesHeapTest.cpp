// The engine's facilities as game code uses them every frame take nothing from the heap
// once warm: events raised with member and bound listeners, delegates made and called,
// routines started and ended, delayed calls by a long method name, component searches,
// activation, trigger and collision events, a navigation agent walking to and fro, clip
// players and animators with their events, particles, trails, lines, ground sprites, world
// labels and widgets whose text changes (sprites and names longer than a short string
// included, and clipped to their panel), drawn and planned every frame. The scene is a small level of its own
// (data/facilities).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/anim/Animator.h"
#include "platform/app/Engine.h"
#include "platform/audio/Audio.h"
#include "platform/core/Behaviour.h"
#include "platform/core/Event.h"
#include "platform/core/World.h"
#include "platform/data/Reflection.h"
#include "platform/input/Input.h"
#include "platform/nav/NavAgent.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Rigidbody.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderService.h"
#include "platform/render/TextLabel3D.h"
#include "platform/ui/Text.h"
#include "support/EngineTest.h"
#include "HeapExpect.h"

namespace {

// Counts what reaches an object: clip events, trigger and collision events. With
// `liftEvery` it puts its object back up in the air that often (a ball that keeps landing).
class Tally : public Behaviour {
    COFFEE_COMPONENT(Tally, Behaviour)
    float liftEvery = 0;  ///< seconds; 0 = never
    int ticks = 0, enters = 0, exits = 0, collisions = 0;

    void Tick() { ++ticks; }
    void OnTriggerEnter(Collider*) override { ++enters; }
    void OnTriggerExit(Collider*) override { ++exits; }
    void OnCollisionEnter(const Collision& c) override { collisions += c.contactCount > 0; }
    void Start() override {
        if (liftEvery > 0) InvokeRepeating("LiftBackIntoTheAir", liftEvery, liftEvery);
    }
    void LiftBackIntoTheAir() {
        transform()->SetPosition({3, 2, 3});
        if (auto* rb = GetComponent<Rigidbody>()) rb->SetVelocity(Vec3::Zero());
    }
};
REGISTER_COMPONENT(Tally)
void Tally::Reflect(TypeBuilder<Tally>& t) {
    t.Field("liftEvery", &Tally::liftEvery);
    t.Method("Tick", &Tally::Tick);
    t.Method("LiftBackIntoTheAir", &Tally::LiftBackIntoTheAir);
}

// Does every frame what game behaviours do, and counts what came back.
class Exerciser : public Behaviour {
    COFFEE_COMPONENT(Exerciser, Behaviour)
    Ref<TextLabel3D> label;
    Ref<Text> caption;
    Ref<Animator> animator;
    Ref<GameObject> blinker;
    Ref<NavAgent> walker;

    Event<int> ticked;
    int frames = 0, heard = 0, delayed = 0, routinesEnded = 0, meshesSeen = 0, enters = 0;
    float walked = 0;  // metres of path left, summed over frames
    std::vector<MeshRenderer*> meshes;  // kept by the caller, filled every frame

    void Heard(int n) { heard += n; }
    void CountTheDelayedCallsOfThisFrame() { ++delayed; }
    void OnTriggerEnter(Collider*) override { ++enters; }
    void Start() override {
        ticked.Add(this, &Exerciser::Heard);
        ticked.Add(Delegate<int>::Bind(this, [this](int n) { heard += n; }));
    }
    Routine Flight(Vec3 from) {
        Vec3 at = from;
        co_await Wait::Seconds(0.1f);
        at.y += 1;
        co_await Wait::EndOfFrame();
        routinesEnded += at.y > from.y;
    }
    void Update() override {
        ++frames;
        ticked.Raise(1);
        Delegate<int> once(this, &Exerciser::Heard);
        once(1);
        if (frames % 3 == 0) StartRoutine(Flight(transform()->Position()));
        Invoke("CountTheDelayedCallsOfThisFrame", 0.05f);
        World::FindObjectsOfType(meshes);
        meshesSeen += int(meshes.size());
        if (Animator* a = animator.Get(); a && frames % 40 == 0) a->SetTrigger("Hop");
        if (GameObject* b = blinker.Get(); b && frames % 25 == 0) b->SetActive(!b->ActiveSelf());
        if (TextLabel3D* l = label.Get()) l->SetText("$" + std::to_string(frames % 1000));
        if (Text* c = caption.Get()) c->text = std::to_string(frames * 7 % 100000);
        if (NavAgent* w = walker.Get()) {
            if (frames % 120 == 1) w->SetDestination(frames % 240 == 1 ? Vec3{6, 0, 6} : Vec3{-6, 0, -6});
            walked += w->remainingDistance();
        }
    }
};
REGISTER_COMPONENT(Exerciser)
void Exerciser::Reflect(TypeBuilder<Exerciser>& t) {
    t.Field("label", &Exerciser::label)
        .Field("caption", &Exerciser::caption)
        .Field("animator", &Exerciser::animator)
        .Field("blinker", &Exerciser::blinker)
        .Field("walker", &Exerciser::walker);
    t.Method("CountTheDelayedCallsOfThisFrame", &Exerciser::CountTheDelayedCallsOfThisFrame);
}

class FacilitiesHeapTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Input::Reset();
        Input::SetScreenSize(Input::kDefaultWidth, Input::kDefaultHeight);
        Prefs::UseMemory();
        Audio::Start(false);
        ASSERT_TRUE(Engine::Open(std::string(COFFEE_TEST_DATA) + "/facilities"))
            << (Engine::Problems().empty() ? "" : Engine::Problems()[0]);
        ASSERT_TRUE(Engine::Start(0));
    }
    void TearDown() override {
        Engine::Shutdown();
        Audio::Shutdown();
        Input::Reset();
        EngineTest::TearDown();
    }
    static void Plan() { RenderService::Renderer().Stats(); }
    template <class T>
    static T* Find(const char* path) {
        GameObject* go = World::Find(path);
        return go ? go->GetComponent<T>() : nullptr;
    }
};

}  // namespace

TEST_F(FacilitiesHeapTest, EverythingAFrameUsesRunsWithoutTheHeapOnceWarm) {
    SKIP_UNLESS_HEAP_IS_COUNTED();
    auto* hub = Find<Exerciser>("Hub");
    auto* mover = Find<Tally>("Mover");
    auto* ball = Find<Tally>("Ball");
    auto* dancer = Find<Tally>("Dancer");
    ASSERT_TRUE(hub && mover && ball && dancer);
    // Two sweeps of the mover through the hub, two landings of the ball, a few hops.
    for (int i = 0; i < 300; ++i) {
        Engine::Frame(Engine::kHeadlessFrameTime);
        Plan();
    }
    struct Counts {
        int heard, delayed, routinesEnded, meshesSeen, enters;
        float walked;
    };
    const Counts before{hub->heard, hub->delayed, hub->routinesEnded, hub->meshesSeen, hub->enters, hub->walked};
    const int ticks = mover->ticks + dancer->ticks, collisions = ball->collisions, exits = mover->exits;

    EXPECT_TRUE(NoAllocationIn(360, Plan));

    // Each facility really ran while counted.
    EXPECT_EQ(hub->heard - before.heard, 3 * 360) << "two listeners and one delegate a frame";
    EXPECT_GT(hub->delayed, before.delayed);
    EXPECT_GT(hub->routinesEnded, before.routinesEnded);
    EXPECT_GT(hub->meshesSeen, before.meshesSeen);
    EXPECT_GT(hub->enters, before.enters) << "the mover swept through the hub's volume";
    EXPECT_GT(mover->exits, exits);
    EXPECT_GT(ball->collisions, collisions) << "the ball landed again";
    EXPECT_GT(hub->walked, before.walked + 1) << "the walker went to and fro";
    EXPECT_GT(mover->ticks + dancer->ticks, ticks) << "clip events reached their methods";
    EXPECT_GT(RenderService::Renderer().Stats().particles, 0);
    EXPECT_GT(RenderService::Renderer().Stats().labels, 0);
    EXPECT_GT(RenderService::Renderer().Stats().uiTexts, 0);
}
