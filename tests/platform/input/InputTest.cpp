// Frame semantics of Input: what a frame shows for events gathered since the previous one.
#include "InputFixture.h"

namespace {

using E = InputEvent;
using T = InputEventType;

// All three events wait in a queue until BeginFrame applies them in order. The press and the
// release each leave their own flag, so a click shorter than a frame is not lost even though the
// button is no longer held by the time anyone can look. The position is that of the last event,
// {30, 40}; the stop at {15, 25} is never seen.
TEST_F(InputFixture, PressAndReleaseBetweenTwoFramesShowBothInOneFrame) {
    Input::Post(E::Pointer(T::PointerDown, {10, 20}));
    Input::Post(E::Pointer(T::PointerMove, {15, 25}));
    Input::Post(E::Pointer(T::PointerUp, {30, 40}));
    // Nothing changes before the frame boundary: readers inside a frame agree.
    EXPECT_EQ(ReadPointer(), (PointerFrame{false, false, false, {0, 0}}));
    Input::BeginFrame();
    EXPECT_EQ(ReadPointer(), (PointerFrame{false, true, true, {30, 40}}));
    // A frame with no events clears the down and up flags but keeps the last position, since a
    // pointer does not go back to the origin when released.
    Input::BeginFrame();
    EXPECT_EQ(ReadPointer(), (PointerFrame{false, false, false, {30, 40}}));
}

TEST_F(InputFixture, HeldPointerReportsDownOnceAndUpOnce) {
    Input::Post(E::Pointer(T::PointerDown, {5, 5}));
    Input::BeginFrame();
    EXPECT_EQ(ReadPointer(), (PointerFrame{true, true, false, {5, 5}}));
    Input::Post(E::Pointer(T::PointerMove, {6, 7}));
    Input::BeginFrame();
    EXPECT_EQ(ReadPointer(), (PointerFrame{true, false, false, {6, 7}}));
    // With nothing posted, held carries over from the frame before while down stays false, so code
    // acting on down runs once per press.
    Input::BeginFrame();
    EXPECT_EQ(ReadPointer(), (PointerFrame{true, false, false, {6, 7}}));
    Input::Post(E::Pointer(T::PointerUp, {8, 9}));
    Input::BeginFrame();
    EXPECT_EQ(ReadPointer(), (PointerFrame{false, false, true, {8, 9}}));
    // A stray release with nothing held is not a second release.
    Input::Post(E::Pointer(T::PointerUp, {8, 9}));
    Input::BeginFrame();
    EXPECT_EQ(ReadPointer(), (PointerFrame{false, false, false, {8, 9}}));
}

// The flags match those of a press and release within one frame, but held ends up true here and
// false there. Down and up together do not tell which came last; only held does.
TEST_F(InputFixture, ReleaseAndPressAgainInOneFrameStaysHeld) {
    Input::Post(E::Pointer(T::PointerDown, {1, 1}));
    Input::BeginFrame();
    Input::Post(E::Pointer(T::PointerUp, {1, 1}));
    Input::Post(E::Pointer(T::PointerDown, {2, 2}));
    Input::BeginFrame();
    EXPECT_EQ(ReadPointer(), (PointerFrame{true, true, true, {2, 2}}));
}

TEST_F(InputFixture, OnlyButtonZeroExists) {
    Input::Post(E::Pointer(T::PointerDown, {1, 1}));
    Input::BeginFrame();
    // Button 0 is held at this point, so a query that ignored its argument would return true. The
    // -1 covers an index below the range.
    for (int button : {1, 2, -1}) {
        EXPECT_FALSE(Input::GetMouseButton(button)) << button;
        EXPECT_FALSE(Input::GetMouseButtonDown(button)) << button;
    }
}

TEST_F(InputFixture, TouchGoesThroughItsPhasesWithDeltasSinceThePreviousFrame) {
    // The last argument is the frame an event arrives in, counted from 0 and defaulting to 0, so
    // the first BeginFrame delivers frame 0. Nothing is scripted for frame 2, which is what makes
    // the touch Stationary there.
    script->TouchBegin(3, {100, 200});
    script->TouchMove(3, {110, 200}, 1);
    script->TouchMove(3, {120, 205}, 1);  // two moves in one frame add up
    script->TouchEnd(3, {125, 210}, 3);

    struct Expected {
        TouchPhase phase;
        Vec2 position, delta;
    };
    // Deltas run from the position shown in the previous frame, not from the previous event: {120,
    // 205} less {100, 200} gives {20, 5} across both moves, and the lift adds {125, 210} less
    // {120, 205}, which is {5, 5}.
    const Expected frames[] = {
        {TouchPhase::Began, {100, 200}, {0, 0}},
        {TouchPhase::Moved, {120, 205}, {20, 5}},
        {TouchPhase::Stationary, {120, 205}, {0, 0}},
        {TouchPhase::Ended, {125, 210}, {5, 5}},
    };
    for (const Expected& want : frames) {
        Input::BeginFrame();
        ASSERT_EQ(Input::TouchCount(), 1) << "frame " << Input::FrameCount();
        Touch t = Input::GetTouch(0);
        EXPECT_EQ(t.fingerId, 3);
        EXPECT_EQ(t.phase, want.phase) << "frame " << Input::FrameCount();
        EXPECT_EQ(t.position, want.position) << "frame " << Input::FrameCount();
        EXPECT_EQ(t.deltaPosition, want.delta) << "frame " << Input::FrameCount();
    }
    // An ended touch stays listed for the one frame that reports Ended, then goes.
    Input::BeginFrame();
    EXPECT_EQ(Input::TouchCount(), 0);
}

// The phase comes from the net movement over the frame. Going 10 to 50 and back to 10 leaves no
// difference, so both moves together count as Stationary rather than Moved.
TEST_F(InputFixture, MoveBackToTheStartOfTheFrameIsStationary) {
    script->TouchBegin(0, {10, 10});
    script->TouchMove(0, {50, 50}, 1);
    script->TouchMove(0, {10, 10}, 1);
    Frames(2);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
}

// A touch has a single phase per frame, so Began and Ended cannot share one. The move is folded
// into the first frame, giving x = 42, and the lift at 44 is held back to the next. The pointer
// follows the finger and so reads as held for a frame, unlike a pointer press and release posted
// directly.
TEST_F(InputFixture, TapBetweenTwoFramesShowsBeganThenEnded) {
    Input::Post(E::Finger(T::TouchBegin, 0, {40, 50}));
    Input::Post(E::Finger(T::TouchMove, 0, {42, 50}));
    Input::Post(E::Finger(T::TouchEnd, 0, {44, 50}));
    Input::BeginFrame();
    ASSERT_EQ(Input::TouchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(Input::GetTouch(0).position, (Vec2{42, 50}));
    EXPECT_EQ(ReadPointer(), (PointerFrame{true, true, false, {42, 50}}));
    Input::BeginFrame();
    ASSERT_EQ(Input::TouchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(Input::GetTouch(0).position, (Vec2{44, 50}));
    EXPECT_EQ(ReadPointer(), (PointerFrame{false, false, true, {44, 50}}));
    Input::BeginFrame();
    EXPECT_EQ(Input::TouchCount(), 0);
}

TEST_F(InputFixture, SameFingerDownAgainRightAfterLiftingIsANewTouchNextFrame) {
    script->TouchBegin(0, {1, 1});
    script->TouchEnd(0, {1, 1}, 1);
    // This begin arrives in the same frame as the lift but waits for the one after, so readers see
    // the old touch end before the new one begins and never meet finger 0 twice in a frame.
    script->TouchBegin(0, {9, 9}, 1);
    Frames(2);
    ASSERT_EQ(Input::TouchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    Input::BeginFrame();
    ASSERT_EQ(Input::TouchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(Input::GetTouch(0).position, (Vec2{9, 9}));
}

TEST_F(InputFixture, FirstFingerDrivesThePointerAndOthersDoNot) {
    script->TouchBegin(0, {10, 10});
    script->TouchBegin(1, {500, 500}, 1);
    script->TouchMove(1, {510, 510}, 2);
    script->TouchMove(0, {20, 20}, 2);
    script->TouchEnd(0, {30, 30}, 3);
    script->TouchEnd(1, {520, 520}, 4);
    // Finger 1 was ignored while finger 0 was down, and drives the pointer now because no other
    // finger is on the screen. What matters is the empty screen at touch down, not the id.
    script->TouchBegin(1, {60, 60}, 5);

    const PointerFrame timeline[] = {
        {true, true, false, {10, 10}},
        {true, false, false, {10, 10}},   // second finger down: no new press
        {true, false, false, {20, 20}},   // only the first finger moves the pointer
        {false, false, true, {30, 30}},
        {false, false, false, {30, 30}},  // the second finger does not take over
        {true, true, false, {60, 60}},    // a finger on an empty screen drives again
    };
    for (const PointerFrame& want : timeline) {
        Input::BeginFrame();
        EXPECT_EQ(ReadPointer(), want) << "frame " << Input::FrameCount();
    }
    EXPECT_EQ(Input::TouchCount(), 1);
}

// The ids 5, 2, 7 are out of numeric order so that sorting by id would fail. The ended finger 2
// keeps its slot for its last frame; after that finger 7 moves from index 2 to 1, so a touch must
// be followed across frames by fingerId, not by index.
TEST_F(InputFixture, TouchesKeepTheOrderFingersWentDown) {
    script->TouchBegin(5, {1, 1});
    script->TouchBegin(2, {2, 2});
    script->TouchBegin(7, {3, 3}, 1);
    script->TouchEnd(2, {2, 2}, 2);
    Frames(3);
    ASSERT_EQ(Input::TouchCount(), 3);
    EXPECT_EQ(Input::Touches()[0].fingerId, 5);
    EXPECT_EQ(Input::Touches()[1].phase, TouchPhase::Ended);
    EXPECT_EQ(Input::Touches()[2].fingerId, 7);
    Input::BeginFrame();
    ASSERT_EQ(Input::TouchCount(), 2);
    EXPECT_EQ(Input::Touches()[0].fingerId, 5);
    EXPECT_EQ(Input::Touches()[1].fingerId, 7);
}

TEST_F(InputFixture, KeysReportPressHoldAndRelease) {
    script->KeyDown(Key::Space);
    script->KeyDown(Key::Space, 1);  // the keyboard's auto-repeat
    script->KeyUp(Key::Space, 2);
    script->KeyDown(Key::Alpha7, 3);
    // Down and up in the same frame set both flags but never held, which is why GetKey for this
    // key is expected false in every frame of the loop.
    script->KeyUp(Key::Alpha7, 3);

    struct Expected {
        bool spaceHeld, spaceDown, spaceUp, sevenDown, sevenUp;
    };
    const Expected frames[] = {
        {true, true, false, false, false},
        {true, false, false, false, false},
        {false, false, true, false, false},
        {false, false, false, true, true},
        {false, false, false, false, false},
    };
    for (const Expected& want : frames) {
        Input::BeginFrame();
        SCOPED_TRACE("frame " + std::to_string(Input::FrameCount()));
        EXPECT_EQ(Input::GetKey(Key::Space), want.spaceHeld);
        EXPECT_EQ(Input::GetKeyDown(Key::Space), want.spaceDown);
        EXPECT_EQ(Input::GetKeyUp(Key::Space), want.spaceUp);
        EXPECT_EQ(Input::GetKeyDown(Key::Alpha7), want.sevenDown);
        EXPECT_EQ(Input::GetKeyUp(Key::Alpha7), want.sevenUp);
        EXPECT_FALSE(Input::GetKey(Key::Alpha7));
        EXPECT_FALSE(Input::GetKeyDown(Key::A));
    }
    // Asking about real keys, pressed or not, logs nothing.
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(InputFixture, KeyNamesCoverEveryKey) {
    EXPECT_EQ(KeyName(Key::A), "A");
    EXPECT_EQ(KeyName(Key::Z), "Z");
    EXPECT_EQ(KeyName(Key::Alpha0), "Alpha0");
    EXPECT_EQ(KeyName(Key::Alpha9), "Alpha9");
    EXPECT_EQ(KeyName(Key::Space), "Space");
    EXPECT_EQ(KeyName(Key::Escape), "Escape");
    EXPECT_EQ(KeyName(Key::Return), "Return");
    EXPECT_EQ(KeyName(Key::Up), "Up");
    EXPECT_EQ(KeyName(Key::Right), "Right");
    EXPECT_EQ(KeyName(Key::Count), "None");
    // Walks the enum by value, so a key added between A and Count without a name of its own fails
    // here.
    for (int k = int(Key::A); k < int(Key::Count); ++k)
        EXPECT_NE(KeyName(static_cast<Key>(k)), "None") << k;
}

TEST_F(InputFixture, LosingFocusReleasesEverythingHeld) {
    script->PointerDown({5, 5});
    script->KeyDown(Key::W);
    script->TouchBegin(0, {7, 7});
    script->TouchBegin(1, {8, 8});
    // The loss comes one frame after the presses, so the first BeginFrame shows everything held
    // and focus still present.
    script->FocusChange(false, 1);
    Input::BeginFrame();
    EXPECT_TRUE(Input::HasFocus());
    EXPECT_TRUE(Input::TakeFocusChanges().empty());

    Input::BeginFrame();
    EXPECT_FALSE(Input::HasFocus());
    EXPECT_EQ(Input::TakeFocusChanges(), std::vector<bool>{false});
    // No release was scripted for the pointer, key or fingers; losing focus produces them. Touches
    // end as Canceled instead of Ended, so a game can tell an interruption from a real lift.
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_TRUE(Input::GetKeyUp(Key::W));
    EXPECT_FALSE(Input::GetKey(Key::W));
    ASSERT_EQ(Input::TouchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Canceled);
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Canceled);

    Input::BeginFrame();
    EXPECT_EQ(Input::TouchCount(), 0);
    EXPECT_FALSE(Input::GetMouseButtonUp(0));
}

// Unlike pointer, touch and key events, these need no BeginFrame. Taking the focus changes also
// empties the list, and a loss followed by a quick return is still reported as both steps though
// HasFocus is already true again.
TEST_F(InputFixture, FocusQuitAndResizeTakeEffectWhenPosted) {
    Input::Post(E::FocusEvent(false));
    Input::Post(E::FocusEvent(false));  // repeats are not changes
    Input::Post(E::FocusEvent(true));
    Input::Post(E::ResizeEvent(800, 600));
    EXPECT_TRUE(Input::HasFocus());
    EXPECT_EQ(Input::TakeFocusChanges(), (std::vector<bool>{false, true}));
    EXPECT_TRUE(Input::TakeFocusChanges().empty());
    EXPECT_EQ(Input::ScreenWidth(), 800);
    EXPECT_EQ(Input::ScreenHeight(), 600);

    EXPECT_FALSE(Input::QuitRequested());
    Input::Post(E::QuitEvent());
    EXPECT_TRUE(Input::QuitRequested());
    // A quit request outlasts frames, unlike the down and up flags, and is cleared by Reset, which
    // also puts the screen size back to its default.
    Frames(2);
    EXPECT_TRUE(Input::QuitRequested());
    Input::Reset();
    EXPECT_FALSE(Input::QuitRequested());
    EXPECT_EQ(Input::ScreenWidth(), Input::kDefaultWidth);
}

TEST_F(InputFixture, BadValuesAreReportedAndIgnored) {
    // One bad dimension rejects the pair: the valid width of 100 in the second call is not taken
    // either. A direct call and a posted event are checked alike, hence two log lines.
    Input::SetScreenSize(0, 100);
    Input::Post(E::ResizeEvent(100, -5));
    EXPECT_EQ(log.Count("screen size"), 2);
    EXPECT_EQ(Input::ScreenWidth(), Input::kDefaultWidth);
    EXPECT_EQ(Input::ScreenHeight(), Input::kDefaultHeight);

    Input::Post(E::KeyEvent(T::KeyDown, Key::None));
    Input::Post(E::KeyEvent(T::KeyDown, static_cast<Key>(999)));
    Input::BeginFrame();
    EXPECT_EQ(log.Count("not a key"), 2);

    // Queries are checked as well as events. Each bad one answers false and adds a log line,
    // taking the running count from 2 to 4.
    EXPECT_FALSE(Input::GetKey(Key::Count));
    EXPECT_FALSE(Input::GetKeyDown(static_cast<Key>(-3)));
    EXPECT_EQ(log.Count("not a key"), 4);

    // The returned touch has fingerId 0, which is also a real finger's id, so the id cannot show
    // that the touch is missing; check TouchCount first.
    Touch none = Input::GetTouch(0);
    EXPECT_EQ(none.fingerId, 0);
    EXPECT_TRUE(log.Contains("GetTouch(0) with 0 touches"));

    // Moves and lifts of fingers nobody saw go down are dropped quietly.
    Input::Post(E::Finger(T::TouchMove, 4, {1, 1}));
    Input::Post(E::Finger(T::TouchEnd, 4, {1, 1}));
    Input::BeginFrame();
    EXPECT_EQ(Input::TouchCount(), 0);
    // The lift of an unknown finger must not release the pointer either.
    EXPECT_FALSE(Input::GetMouseButtonUp(0));
}

}  // namespace
