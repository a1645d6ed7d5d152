// The default level, played headless, takes nothing from the heap once it has warmed up:
// neither with the start screen up and nobody touching it, nor while a scripted finger
// starts play and steers the player round and round. This program counts every allocation
// (this file replaces its operator new and the C allocator), so a frame that allocates
// anywhere in the engine or the game fails here, with the stacks of its first allocations
// printed. The frame of an autosave (one every few seconds) writes the store and is not frame
// work: it is left out of the count, and the tests make sure one falls inside what they count.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "frame/LevelLoad.h"
#include "platform/app/Engine.h"
#include "platform/audio/Audio.h"
#include "platform/core/Math.h"
#include "platform/input/Input.h"
#include "platform/input/ScriptedInput.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/RenderService.h"
#include "support/EngineTest.h"
#define COFFEE_COUNT_HEAP
#include "support/HeapCounter.h"
#include "HeapExpect.h"

namespace {

// Counts the level's save events (the autosave raises them every few seconds).
class SaveWatch : public Behaviour {
public:
    int saves = 0;
    void Saved() { ++saves; }
};

class FrameHeapTest : public EngineTest {
protected:
    std::shared_ptr<ScriptedInput> finger = std::make_shared<ScriptedInput>();
    SaveWatch* watch = nullptr;

    void SetUp() override {
        EngineTest::SetUp();
        Input::Reset();
        Input::SetScreenSize(Input::kDefaultWidth, Input::kDefaultHeight);
        Prefs::UseMemory();
        Audio::Start(false);
        ASSERT_TRUE(Engine::Open(COFFEE_SOURCE_LEVELS)) << (Engine::Problems().empty() ? "" : Engine::Problems()[0]);
        Input::SetBackend(finger);
        ASSERT_TRUE(Engine::Start(0));
        watch = GameObject::Create("SaveWatch")->AddComponent<SaveWatch>();
        SceneManager::DontDestroyOnLoad(watch->gameObject());
        LevelLoad::OnSaveData.Add(watch, &SaveWatch::Saved);
    }
    // Whether the frame just stepped saved (its allocations are the store's, not the frame's).
    bool Saving() {
        const bool saved = watch->saves != savesSeen_;
        savesSeen_ = watch->saves;
        return saved;
    }
    int savesSeen_ = 0;
    void TearDown() override {
        Engine::Shutdown();
        Audio::Shutdown();
        Input::Reset();
        Prefs::UseMemory();
        EngineTest::TearDown();
    }

    // Warm-up frames, planned as the window plans them, so both ways of drawing are warm.
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            Engine::Frame(Engine::kHeadlessFrameTime);
            Plan();
        }
    }
    static void Plan() { RenderService::Renderer().Stats(); }

    // One lap of the stick: press in the lower middle, sweep the finger round a circle so
    // the player runs a loop, let go and stand for a moment. Returns the frames it takes.
    int Lap(int inFrames) {
        const Vec2 centre{270, 300};
        const int steps = 120;
        finger->PointerDown(centre, inFrames);
        for (int i = 1; i <= steps; ++i) {
            float a = float(i) / float(steps) * 2.0f * Mathf::PI;
            finger->PointerMove(centre + Vec2{std::cos(a), std::sin(a)} * 70.0f, inFrames + i);
        }
        finger->PointerUp(centre + Vec2{70, 0}, inFrames + steps + 1);
        return steps + 40;
    }
};

}  // namespace

TEST_F(FrameHeapTest, TheStartScreenLeftAloneAllocatesNothing) {
    SKIP_UNLESS_HEAP_IS_COUNTED();
    Frames(360);  // past the first autosave
    Saving();
    EXPECT_TRUE(NoAllocationIn(360, [] {}, [this] { return Saving(); }));
    EXPECT_GE(watch->saves, 2);  // an autosave fell inside the count, and only its frame was left out
    // Nor when the frames are planned as the window plans them (a headless run only plans
    // when asked for counts).
    EXPECT_TRUE(NoAllocationIn(120, Plan, [this] { return Saving(); }));
}

TEST_F(FrameHeapTest, PlayingUnderAScriptedFingerAllocatesNothingOnceWarm) {
    SKIP_UNLESS_HEAP_IS_COUNTED();
    Frames(60);
    Frames(finger->Tap({270, 300}));
    // The first laps meet everything for the first time (pools fill, effects start).
    for (int lap = 0; lap < 3; ++lap) Frames(Lap(0));
    const int lap = Lap(0);
    Lap(lap);
    Saving();
    const int before = watch->saves;
    EXPECT_TRUE(NoAllocationIn(2 * lap, Plan, [this] { return Saving(); }));
    EXPECT_GT(watch->saves, before);
}
