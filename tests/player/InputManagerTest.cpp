// One finger through the touch surface into touch, hold, drag and flick events, as the
// player controller hears them.
#include "StickFixture.h"

#include "platform/data/Reflection.h"
#include "platform/ui/Button.h"

namespace {

using Lines = std::vector<std::string>;

class InputManagerTest : public StickTest {
protected:
    // The press lies in the middle of the 540 pixel width, which leaves 270 pixels to either side
    // for the slides below.
    static constexpr Vec2 kPress{270, 400};
};

TEST_F(InputManagerTest, TheManagerIsTheInstanceFromCreationToDestruction) {
    Build();
    EXPECT_EQ(InputManager::Instance.Get(), manager);
    EXPECT_EQ(manager->Pad.Get(), stick);
    EXPECT_FLOAT_EQ(manager->ScreenMultiplier, 540);
    // Destroying the object must empty Instance by itself. The manager pointer dangles from here
    // on, so the test asks only the static handle.
    GameObject::DestroyImmediate(manager->gameObject());
    EXPECT_FALSE(InputManager::Instance);
}

TEST_F(InputManagerTest, ATouchHeldStillReportsOneHoldAndNoDrag) {
    Build(1.0f, [](InputManager& m, JoyPad&) {
        m.HoldInputTimeLimit = 1;
        m.DragMinDelta = 0.01f;
    });
    recorder->frames = true;
    // Down runs one frame, so the touch is reported in the frame after the current one. With
    // recorder->frames on, each line ends in " @" and the frame number.
    const int start = int(Time::FrameCount()) + 1;
    Down(kPress);
    EXPECT_EQ(recorder->Take(), (Lines{"OnDrag true @" + std::to_string(start)}));
    EXPECT_TRUE(Near(stick->Position().XY(), kPress));  // the pad comes to the finger

    // The offset is about 7 pixels, well below the 54 that start a drag. The 90 frames last 1.5 s,
    // past the 1 s limit, so a hold that repeated would show up as a second line.
    MoveTo(kPress + Vec2{5, -5}, 90);  // a shaky finger is still holding
    const Lines held = recorder->Take();
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].substr(0, 12), "OnHold true ");
    // "OnHold true " takes 12 characters and the @ sits at index 12, so the digits start at 13.
    const int holdFrame = std::stoi(held[0].substr(13));
    // One frame of tolerance allows for the rounding of sixty added frame times.
    EXPECT_NEAR(holdFrame - start, 60, 1);  // one second in
    EXPECT_TRUE(manager->HasTrigeredHoldInput);
    // The timer stands at the limit although the finger has been down for 1.5 s: it does not run
    // on after the hold.
    EXPECT_FLOAT_EQ(manager->Dragtimer, 1);

    recorder->frames = false;
    Up(kPress + Vec2{5, -5});
    EXPECT_EQ(recorder->Take(), (Lines{"OnDrag false", "OnHold false"}));
    EXPECT_FALSE(manager->Touched);
    EXPECT_FALSE(manager->HasTrigeredHoldInput);
    EXPECT_TRUE(Near(stick->Position().XY(), kHome));
}

TEST_F(InputManagerTest, TheDragStartsInTheFrameTheTravelReachesDragMinDelta) {
    // 0.01 of squared travel is a tenth of the shorter side: 54 pixels.
    Build(1.0f, [](InputManager& m, JoyPad&) { m.DragMinDelta = 0.01f; });
    recorder->frames = true;
    Down(kPress);
    // (53 / 540) squared is 0.0096, just under the limit of 0.01; the 55 pixels of the next move
    // give 0.0104, just over it.
    MoveTo(kPress + Vec2{53, 0});
    EXPECT_FALSE(manager->StartDrag);
    const int frame = int(Time::FrameCount()) + 1;
    MoveTo(kPress + Vec2{55, 0});
    // Down and the two moves take one frame each, so the touch began at frame - 2, and the hold's
    // end and the first drag share the last frame.
    const std::string at = " @" + std::to_string(frame);
    // The hold's end is announced although no hold began; the first drag comes at once.
    EXPECT_EQ(recorder->Take(), (Lines{"OnDrag true @" + std::to_string(frame - 2), "OnHold false" + at,
                                       "Drag (1, 0, 0) x1" + at}));
    EXPECT_TRUE(manager->StartDrag);

    // Then one drag a frame, also while the finger rests.
    recorder->frames = false;
    Frames(3);
    EXPECT_EQ(recorder->Take(), Lines(3, "Drag (1, 0, 0) x1"));
    Up(kPress + Vec2{55, 0});
    // The hold's end was already sent when the drag began, so the release does not repeat it, and
    // no flick follows a drag.
    EXPECT_EQ(recorder->Take(), (Lines{"OnDrag false"}));
    EXPECT_FALSE(manager->StartDrag);
}

TEST_F(InputManagerTest, DragDirectionsLieOnTheFloorPlane) {
    struct Case {
        Vec2 move;
        const char* drag;
    };
    const Case cases[] = {
        {{100, 0}, "Drag (1, 0, 0) x1"},   {{-100, 0}, "Drag (-1, 0, 0) x1"},
        {{0, 100}, "Drag (0, 0, 1) x1"},   {{0, -100}, "Drag (0, 0, -1) x1"},
        {{60, 80}, "Drag (0.6, 0, 0.8) x1"},
    };
    // 0.003 of squared travel is about 29.6 pixels, so each of the 100 pixel moves below starts a
    // drag in its single frame.
    Build(1.0f, [](InputManager& m, JoyPad&) { m.DragMinDelta = 0.003f; });
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "move (" << c.move.x << ", " << c.move.y << ")");
        Down(kPress);
        MoveTo(kPress + c.move);
        Up(kPress + c.move);
        // Screen x stays x and screen y becomes z, with the length brought to 1: (60, 80) is 100
        // long and gives (0.6, 0, 0.8). The release adds no drag of its own.
        EXPECT_EQ(recorder->Take(), (Lines{"OnDrag true", "OnHold false", c.drag, "OnDrag false"}));
    }
}

TEST_F(InputManagerTest, MagnitudeIsOneUnlessDistanceSensitive) {
    Build(1.0f, [](InputManager& m, JoyPad& p) {
        m.DragMinDelta = 0.003f;
        p.Follow = false;  // the pad stays where the finger went down
    });
    Down(kPress);
    MoveTo(kPress + Vec2{40, 0});
    MoveTo(kPress + Vec2{200, 0});
    // Back on the pad's centre the direction is zero, yet the drag goes on with magnitude 1: once
    // started, it does not end when the travel falls below DragMinDelta.
    MoveTo(kPress);
    EXPECT_EQ(recorder->Take(),
              (Lines{"OnDrag true", "OnHold false", "Drag (1, 0, 0) x1", "Drag (1, 0, 0) x1", "Drag (0, 0, 0) x1"}));
    Up(kPress);
    recorder->Take();

    // A squared ratio of the pad's range: half the range gives a quarter.
    manager->DistanceSensitive = true;
    struct Case {
        float x;
        const char* drag;
    };
    // Distances beyond the range are capped, so three times the range still gives 1. The sign goes
    // into the direction only: -0.8 of the range gives 0.8 x 0.8 = 0.64 towards -x.
    const Case cases[] = {
        {kRange, "Drag (1, 0, 0) x1"},         {kRange / 2, "Drag (1, 0, 0) x0.25"},
        {kRange * 3, "Drag (1, 0, 0) x1"},     {0, "Drag (0, 0, 0) x0"},
        {-kRange * 0.8f, "Drag (-1, 0, 0) x0.64"},
    };
    Down(kPress);
    MoveTo(kPress + Vec2{kRange, 0});  // starts the drag
    recorder->Take();
    // All cases belong to one touch. Each move lasts one frame and so yields exactly one drag,
    // measured from the pad, which stays put because Follow is off.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pointer " << c.x << " pixels from the pad");
        MoveTo(kPress + Vec2{c.x, 0});
        EXPECT_EQ(recorder->Take(), (Lines{c.drag}));
    }
}

TEST_F(InputManagerTest, AShortSlideThatEndsBeforeADragIsAFlick) {
    // DragMinDelta 0.01: a drag needs 54 pixels; a flick needs the root of 0.003 of the
    // shorter side, 29.6 pixels.
    struct Case {
        Vec2 move;
        Lines heard;
    };
    // (32 / 540) squared is 0.0035 and (30 / 540) squared 0.0031, both over 0.003; 29 pixels give
    // 0.0029 and stay a tap. A flick is a single Drag of magnitude 1.5 sent on release, without a
    // hold's end because no drag had started.
    const Case cases[] = {
        {{-32, 0}, {"OnDrag true", "Drag (-1, 0, 0) x1.5", "OnDrag false"}},
        {{0, 30}, {"OnDrag true", "Drag (0, 0, 1) x1.5", "OnDrag false"}},
        {{-29, 0}, {"OnDrag true", "OnDrag false"}},  // a tap that slipped
        {{0, 0}, {"OnDrag true", "OnDrag false"}},
    };
    Build(1.0f, [](InputManager& m, JoyPad&) { m.DragMinDelta = 0.01f; });
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "slide (" << c.move.x << ", " << c.move.y << ")");
        Down(kPress);
        MoveTo(kPress + c.move);
        Up(kPress + c.move);
        EXPECT_EQ(recorder->Take(), c.heard);
    }

    // Nobody listening to Drag: no flick to send, the touch still ends.
    manager->Drag.Clear();
    Down(kPress);
    MoveTo(kPress + Vec2{-32, 0});
    Up(kPress + Vec2{-32, 0});
    EXPECT_EQ(recorder->Take(), (Lines{"OnDrag true", "OnDrag false"}));
}

TEST_F(InputManagerTest, ResetInputEndsADragSilently) {
    Build(1.0f, [](InputManager& m, JoyPad&) { m.DragMinDelta = 0.003f; });
    Down(kPress);
    MoveTo(kPress + Vec2{100, 0});
    recorder->Take();
    // Without a running drag the checks after the reset would pass without proving anything.
    ASSERT_TRUE(manager->StartDrag);

    manager->ResetInput();
    // Silent means that not even "OnDrag false" is sent, so listeners are not told that the drag
    // is over.
    EXPECT_TRUE(recorder->Take().empty());
    EXPECT_FALSE(manager->Touched);
    EXPECT_FALSE(manager->StartDrag);
    EXPECT_TRUE(Near(stick->Position().XY(), kHome));
    EXPECT_TRUE(Near(stick->HandleLocalPosition().XY(), {0, 0}));

    // The finger is still down and moving, but nothing is dragged any more.
    MoveTo(kPress + Vec2{150, 40}, 5);
    EXPECT_TRUE(recorder->Take().empty());
    EXPECT_TRUE(Near(stick->Position().XY(), kHome));
}

TEST_F(InputManagerTest, AForcedTouchIsEndedByThePointersRelease) {
    Build(1.0f, [](InputManager& m, JoyPad&) { m.DragMinDelta = 0.003f; });
    // The start menu's button lies over the touch surface and takes the press.
    auto* menu = GameObject::Create("StartMenu", surface->transform()->Parent())->AddComponent<RectTransform>();
    menu->sizeDelta = {540, 960};
    menu->gameObject()->AddComponent<Image>();
    menu->gameObject()->AddComponent<Button>();

    Down(kPress);
    EXPECT_TRUE(recorder->Take().empty());  // the surface never saw it
    manager->ForceTouchDown();              // what the menu's dismissal does
    EXPECT_TRUE(manager->ForceTouch);
    EXPECT_EQ(recorder->Take(), (Lines{"OnDrag true"}));
    // ForceTouchDown is given no position, yet the pad lands on the pressed point: the manager
    // takes it from the pointer itself.
    EXPECT_TRUE(Near(stick->Position().XY(), kPress));

    MoveTo(kPress + Vec2{0, -100});
    EXPECT_EQ(recorder->Take(), (Lines{"OnHold false", "Drag (0, 0, -1) x1"}));
    // The menu holds this press, so the surface gets no release to pass on. The manager has to
    // notice the pointer going up by itself and clear ForceTouch.
    Up(kPress + Vec2{0, -100});
    EXPECT_EQ(recorder->Take(), (Lines{"OnDrag false"}));
    EXPECT_FALSE(manager->ForceTouch);
    EXPECT_FALSE(manager->Touched);

    // Later releases of ordinary touches end them once.
    GameObject::DestroyImmediate(menu->gameObject());
    Down(kPress);
    Up(kPress);
    EXPECT_EQ(recorder->Take(), (Lines{"OnDrag true", "OnDrag false"}));
}

TEST_F(InputManagerTest, ConvertToViewportMeasuresInShorterSides) {
    Build();
    // Both axes are divided by the shorter side, 540: 270 / 540 = 0.5 and 810 / 540 = 1.5. The
    // screen's y comes back in z, and y is 0.
    const Vec3 v = manager->ConvertToViewport({270, 810, 0});
    EXPECT_FLOAT_EQ(v.x, 0.5f);
    EXPECT_FLOAT_EQ(v.y, 0);
    EXPECT_FLOAT_EQ(v.z, 1.5f);
}

TEST_F(InputManagerTest, AManagerWithoutAPadSaysSoAndStillReportsTouches) {
    GameObject* hud = GameObject::Create("Bare");
    auto* bare = hud->AddComponent<InputManager>();
    // The warning is expected straight after AddComponent, before a frame has run.
    EXPECT_TRUE(log.Contains("'Bare' (InputManager): no JoyPad below it"));
    bare->DragMinDelta = 0.003f;
    recorder = GameObject::Create("Player")->AddComponent<InputRecorder>();
    recorder->Listen(bare);
    Frames(1);
    script->PointerDown(kPress);
    Frames(1);
    // This manager has no touch surface bound to it, so the test calls TouchDown and TouchUp
    // itself. The frame before lets Input read the pressed pointer first.
    bare->TouchDown();
    MoveTo(kPress + Vec2{100, 0});
    bare->TouchUp();
    EXPECT_EQ(recorder->Take(), (Lines{"OnDrag true", "OnHold false", "Drag (1, 0, 0) x1", "OnDrag false"}));
}

TEST_F(InputManagerTest, LevelChecksNameWhatTheManagerNeeds) {
    // A detached object is not handed to the world, so the test owns it and deletes it at the end.
    GameObject* go = GameObject::CreateDetached("Input");
    auto* m = go->AddComponent<InputManager>();
    m->HoldInputTimeLimit = -1;
    m->DragMinDelta = -0.5f;
    ReadContext ctx;
    InputManager::StaticType().validate(m, ctx);
    const char* expected[] = {
        "'Input' (InputManager): HoldInputTimeLimit must be 0 or more seconds",
        "'Input' (InputManager): DragMinDelta must be 0 or more",
        "'Input' (InputManager): needs a JoyPad on its object or below it: the stick it moves",
    };
    // The count is asserted before the loop indexes the problems, and it also rules out extra
    // messages. The order has to match, while the text around each fragment is free.
    ASSERT_EQ(ctx.problems.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_NE(ctx.problems[i].find(expected[i]), std::string::npos) << ctx.problems[i];
    delete go;
}

}  // namespace
