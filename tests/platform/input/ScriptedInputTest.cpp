// Timing of scripted sequences: which frame each event of a drag, tap or key press lands in.
#include "InputFixture.h"

#include <vector>

namespace {

// Each entry is taken after its own BeginFrame, so on a fresh fixture index i holds what was
// scripted for offset i. Expected tables can therefore be read by row number.
std::vector<PointerFrame> RecordPointer(int frames) {
    std::vector<PointerFrame> out;
    for (int i = 0; i < frames; ++i) {
        Input::BeginFrame();
        out.push_back(ReadPointer());
    }
    return out;
}

TEST_F(InputFixture, DragPressesMovesEvenlyAndReleasesAfterTheLastMove) {
    // Four moves starting at offset 1: the press lands at 1, the moves at 2 to 5, the release at
    // 6, and the returned 7 is the first free offset. Each move covers a quarter of the way, (10,
    // 20), and the release gets a frame of its own.
    int end = script->Drag({0, 0}, {40, 80}, 4, 1);
    EXPECT_EQ(end, 7);
    const std::vector<PointerFrame> want = {
        {false, false, false, {0, 0}},
        {true, true, false, {0, 0}},
        {true, false, false, {10, 20}},
        {true, false, false, {20, 40}},
        {true, false, false, {30, 60}},
        {true, false, false, {40, 80}},
        {false, false, true, {40, 80}},
        {false, false, false, {40, 80}},
    };
    EXPECT_EQ(RecordPointer(8), want);
    EXPECT_TRUE(script->Idle());
}

TEST_F(InputFixture, SequencesChainOnTheirReturnedOffsets) {
    // A tap or key press takes two offsets, down then up, so the returned values run 2, 4, 6 and
    // the six events fill offsets 0 to 5.
    int t = script->Tap({5, 5});
    t = script->KeyPress(Key::Return, t);
    t = script->Tap({9, 9}, t);
    EXPECT_EQ(t, 6);
    EXPECT_EQ(script->PendingCount(), 6);

    std::vector<int> pointerDownFrames, keyDownFrames;
    for (int i = 0; i < 8; ++i) {
        Input::BeginFrame();
        // FrameCount is already 1 after the first BeginFrame, so the downs at offsets 0, 2 and 4
        // are seen in frames 1, 3 and 5.
        if (Input::GetMouseButtonDown(0)) pointerDownFrames.push_back(Input::FrameCount());
        if (Input::GetKeyDown(Key::Return)) keyDownFrames.push_back(Input::FrameCount());
    }
    EXPECT_EQ(pointerDownFrames, (std::vector<int>{1, 5}));
    EXPECT_EQ(keyDownFrames, (std::vector<int>{3}));
}

// A press and release due in the same frame both show as edges while the button ends up not held,
// and the last position wins.
TEST_F(InputFixture, EventsDueTogetherKeepTheirQueueOrder) {
    // Queued out of time order: the later-queued frame-0 events still come first.
    script->PointerUp({3, 3}, 1);
    script->PointerDown({1, 1});
    script->PointerUp({2, 2});
    script->PointerDown({4, 4}, 1);
    const std::vector<PointerFrame> want = {
        {false, true, true, {2, 2}},
        {true, true, false, {4, 4}},  // the up before the down found nothing held
    };
    EXPECT_EQ(RecordPointer(2), want);
}

TEST_F(InputFixture, MoveOverSteersAHeldPointerWithoutPressing) {
    script->PointerDown({0, 0});
    // The moves land at offsets 1 to 3, the first already a step on at (10, 0), and the returned 4
    // is where the second leg starts.
    int end = script->MoveOver({0, 0}, {30, 0}, 3, 1);
    script->MoveOver({30, 0}, {30, 30}, 1, end);
    const std::vector<PointerFrame> want = {
        {true, true, false, {0, 0}},
        {true, false, false, {10, 0}},
        {true, false, false, {20, 0}},
        {true, false, false, {30, 0}},
        {true, false, false, {30, 30}},
    };
    EXPECT_EQ(RecordPointer(5), want);
}

TEST_F(InputFixture, OffsetsCountFromTheFramesAlreadyPlayed) {
    Frames(10);
    // Ten frames are played, so offset 0 means frame 11 and offset 2 means frame 13. The two
    // frames after this must still show no press.
    script->PointerDown({1, 1}, 2);
    Frames(2);
    EXPECT_FALSE(Input::GetMouseButton(0));
    Input::BeginFrame();
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_EQ(Input::FrameCount(), 13);
}

TEST_F(InputFixture, BadScriptValuesAreReportedAndMadeSafe) {
    script->PointerDown({1, 1}, -4);
    EXPECT_TRUE(log.Contains("-4 frames from now"));
    // The negative offset above acts as 0, and a drag over 0 frames acts as one over 1: down at 0,
    // move at 1, up at 2, returning 3.
    int end = script->Drag({0, 0}, {10, 10}, 0);
    EXPECT_TRUE(log.Contains("over 0 frames"));
    EXPECT_EQ(end, 3);
    Input::BeginFrame();
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    Input::BeginFrame();
    EXPECT_EQ(Input::MousePosition(), (Vec2{10, 10}));
}

TEST_F(InputFixture, ScriptedFocusAndQuitReachTheLoop) {
    script->FocusChange(false, 1);
    script->FocusChange(true, 2);
    script->RequestQuit(3);
    script->Resize(720, 1280, 3);
    Input::BeginFrame();
    EXPECT_TRUE(Input::TakeFocusChanges().empty());
    Frames(2);
    // Both changes come back in order from one call after two frames, so they collect until taken.
    EXPECT_EQ(Input::TakeFocusChanges(), (std::vector<bool>{false, true}));
    EXPECT_FALSE(Input::QuitRequested());
    Input::BeginFrame();
    EXPECT_TRUE(Input::QuitRequested());
    EXPECT_EQ(Input::ScreenWidth(), 720);
    EXPECT_EQ(Input::ScreenHeight(), 1280);
}

TEST_F(InputFixture, ClearDropsWhatIsQueued) {
    script->Drag({0, 0}, {5, 5}, 3);
    script->Clear();
    EXPECT_TRUE(script->Idle());
    // The drag would have filled offsets 0 to 4, so six frames outlast it. A surviving move would
    // leave the pointer away from the origin.
    Frames(6);
    EXPECT_EQ(Input::MousePosition(), (Vec2{0, 0}));
}

}  // namespace
