// The default level, played headless, takes nothing from the heap once it has warmed up:
// neither with the start screen up and nobody touching it, nor while a scripted finger
// starts play and steers the player round and round. This program counts every allocation
// (its operator new and the C allocator are replaced), so a frame that allocates anywhere
// in the engine or the game fails here, with the stacks of its first allocations printed.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/app/Engine.h"
#include "platform/audio/Audio.h"
#include "platform/core/Math.h"
#include "platform/input/Input.h"
#include "platform/input/ScriptedInput.h"
#include "platform/prefs/Prefs.h"
#include "support/EngineTest.h"
#include "support/HeapCounter.h"

namespace {

class FrameHeapTest : public EngineTest {
protected:
    std::shared_ptr<ScriptedInput> finger = std::make_shared<ScriptedInput>();

    void SetUp() override {
        EngineTest::SetUp();
        Input::Reset();
        Input::SetScreenSize(Input::kDefaultWidth, Input::kDefaultHeight);
        Prefs::UseMemory();
        Audio::Start(false);
        ASSERT_TRUE(Engine::Open(COFFEE_SOURCE_LEVELS)) << (Engine::Problems().empty() ? "" : Engine::Problems()[0]);
        Input::SetBackend(finger);
        ASSERT_TRUE(Engine::Start(0));
    }
    void TearDown() override {
        Engine::Shutdown();
        Audio::Shutdown();
        Input::Reset();
        Prefs::UseMemory();
        EngineTest::TearDown();
    }

    static void Frames(int n) {
        for (int i = 0; i < n; ++i) Engine::Frame(Engine::kHeadlessFrameTime);
    }

    // Runs `n` frames counting what each takes from the heap; the message names the frames
    // that allocated and shows where the first allocations came from.
    static ::testing::AssertionResult NoAllocationIn(int n) {
        std::vector<int> allocating;  // frame numbers, reserved before counting
        allocating.reserve(size_t(n));
        HeapCounter::Scope scope;
        scope.Trace(8);
        uint64_t total = 0;
        for (int i = 0; i < n; ++i) {
            uint64_t before = scope.Allocations();
            Engine::Frame(Engine::kHeadlessFrameTime);
            if (scope.Allocations() != before) allocating.push_back(i);
            total = scope.Allocations();
        }
        scope.Pause();
        if (total == 0) return ::testing::AssertionSuccess();
        scope.PrintTraces();
        std::string frames;
        for (size_t i = 0; i < allocating.size() && i < 12; ++i) frames += " " + std::to_string(allocating[i]);
        return ::testing::AssertionFailure() << total << " allocations (" << scope.Bytes() << " bytes) in "
                                             << allocating.size() << " of " << n << " frames, first in frames"
                                             << frames << "; their stacks are on stderr";
    }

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
    Frames(180);
    EXPECT_TRUE(NoAllocationIn(300));
}

TEST_F(FrameHeapTest, PlayingUnderAScriptedFingerAllocatesNothingOnceWarm) {
    Frames(60);
    Frames(finger->Tap({270, 300}));
    // The first laps meet everything for the first time (pools fill, effects start).
    for (int lap = 0; lap < 3; ++lap) Frames(Lap(0));
    const int lap = Lap(0);
    Lap(lap);
    EXPECT_TRUE(NoAllocationIn(2 * lap));
}
