// Translation of SDL events, built by hand the way SDL would deliver them.
#include "InputFixture.h"
#include "platform/input/SdlInput.h"

#if __has_include(<SDL.h>)
#include <SDL.h>
#else
#include <SDL2/SDL.h>
#endif

namespace {

// Builds SDL events by hand, passes them to SdlInput::HandleEvent and reads the result through
// Input. Pointer, touch and key tests need a BeginFrame between the two, while focus, size and
// quit can be read straight after the call.
class SdlInputTest : public InputFixture {
protected:
    void SetUp() override {
        InputFixture::SetUp();
        // The base fixture is set up first and torn down last, with the translator reset inside it
        // on both sides. The tests expect finger ids to start at 0, which needs no finger held
        // over from an earlier test.
        SdlInput::Reset();
        // The expected positions rest on this size: columns run from 0 to 399 and rows from 0 to
        // 799.
        Input::SetScreenSize(400, 800);
    }
    void TearDown() override {
        SdlInput::Reset();
        InputFixture::TearDown();
    }

    static SDL_Event MouseButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT,
                                 Uint32 which = 0) {
        // SDL_Event is a union, so it is zeroed first and only the fields a test cares about are
        // filled in. A which of SDL_TOUCH_MOUSEID marks a mouse event that SDL made from a touch.
        SDL_Event e{};
        e.type = type;
        e.button.type = type;
        e.button.button = button;
        e.button.which = which;
        e.button.x = x;
        e.button.y = y;
        return e;
    }
    static SDL_Event Motion(int x, int y, Uint32 which = 0) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.which = which;
        e.motion.x = x;
        e.motion.y = y;
        return e;
    }
    // Finger positions are fractions of the window from 0 to 1 with y growing downwards, unlike
    // the pixel positions of the mouse builders.
    static SDL_Event Finger(Uint32 type, SDL_FingerID finger, float x, float y, SDL_TouchID touch = 7) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.type = type;
        e.tfinger.touchId = touch;
        e.tfinger.fingerId = finger;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    }
    // A nonzero repeat marks the key-downs sent while a key is held, as opposed to the first
    // press.
    static SDL_Event KeyEvent(Uint32 type, SDL_Keycode code, Uint8 repeat = 0) {
        SDL_Event e{};
        e.type = type;
        e.key.type = type;
        e.key.keysym.sym = code;
        e.key.repeat = repeat;
        return e;
    }
    // For a size change data1 is the new width and data2 the new height; the focus events leave
    // both at 0.
    static SDL_Event Window(Uint8 what, int data1 = 0, int data2 = 0) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        e.window.data1 = data1;
        e.window.data2 = data2;
        return e;
    }
};

TEST_F(SdlInputTest, MouseRowsAreFlippedToABottomLeftOrigin) {
    // The flip is height - 1 - y, so row 0 of 800 becomes 799 and row 799 becomes 0.
    EXPECT_TRUE(SdlInput::HandleEvent(MouseButton(SDL_MOUSEBUTTONDOWN, 10, 0)));
    Input::BeginFrame();
    EXPECT_EQ(ReadPointer(), (PointerFrame{true, true, false, {10, 799}}));
    SdlInput::HandleEvent(Motion(399, 799));
    Input::BeginFrame();
    EXPECT_EQ(Input::MousePosition(), (Vec2{399, 0}));
    // A resize changes the flip of the events translated after it.
    SdlInput::HandleEvent(Window(SDL_WINDOWEVENT_SIZE_CHANGED, 400, 600));
    // No BeginFrame separates the resize from this release, yet the new height already counts: 600
    // - 1 - 100 = 499.
    SdlInput::HandleEvent(MouseButton(SDL_MOUSEBUTTONUP, 20, 100));
    Input::BeginFrame();
    EXPECT_EQ(ReadPointer(), (PointerFrame{false, false, true, {20, 499}}));
}

TEST_F(SdlInputTest, OtherButtonsAndImitationsAreDropped) {
    SdlInput::HandleEvent(MouseButton(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_BUTTON_RIGHT));
    // SDL can report one touch as both finger and mouse, and one click as both mouse and finger.
    // Taking both would count the input twice, so the imitations in either direction are dropped.
    SdlInput::HandleEvent(MouseButton(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID));
    SdlInput::HandleEvent(Motion(50, 50, SDL_TOUCH_MOUSEID));
    SdlInput::HandleEvent(Finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f, SDL_MOUSE_TOUCHID));
    Input::BeginFrame();
    // The position is still the origin, so a dropped event does not even move the pointer.
    EXPECT_EQ(ReadPointer(), (PointerFrame{false, false, false, {0, 0}}));
    EXPECT_EQ(Input::TouchCount(), 0);
}

TEST_F(SdlInputTest, FingersBecomeTouchesInPixelsAndTheFirstDrivesThePointer) {
    // SDL's finger numbers can be large and arbitrary, so fingers get small ids in order of
    // arrival: 123456789 becomes 0 and 42 becomes 1.
    SdlInput::HandleEvent(Finger(SDL_FINGERDOWN, 123456789, 0.0f, 0.0f));
    SdlInput::HandleEvent(Finger(SDL_FINGERDOWN, 42, 1.0f, 1.0f));
    Input::BeginFrame();
    ASSERT_EQ(Input::TouchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
    EXPECT_EQ(Input::GetTouch(0).position, (Vec2{0, 799}));
    EXPECT_EQ(Input::GetTouch(1).fingerId, 1);
    EXPECT_EQ(Input::GetTouch(1).position, (Vec2{399, 0}));
    EXPECT_EQ(ReadPointer(), (PointerFrame{true, true, false, {0, 799}}));

    SdlInput::HandleEvent(Finger(SDL_FINGERMOTION, 123456789, 0.5f, 0.25f));
    Input::BeginFrame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    // Fractions scale by size - 1 and keep their decimals: 0.5 * 399 = 199.5, and (1 - 0.25) * 799
    // = 599.25.
    EXPECT_EQ(Input::MousePosition(), (Vec2{199.5f, 599.25f}));

    // The freed id 0 goes to the next new finger; the held finger keeps id 1.
    SdlInput::HandleEvent(Finger(SDL_FINGERUP, 123456789, 0.5f, 0.25f));
    Input::BeginFrame();
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    SdlInput::HandleEvent(Finger(SDL_FINGERDOWN, 99, 0.5f, 0.5f));
    SdlInput::HandleEvent(Finger(SDL_FINGERMOTION, 42, 0.9f, 0.9f));
    Input::BeginFrame();
    ASSERT_EQ(Input::TouchCount(), 2);
    // The index in the touch list is not the finger id. The held finger has moved up to index 0
    // but keeps id 1, while the new finger follows at index 1 with the reused id 0.
    EXPECT_EQ(Input::GetTouch(0).fingerId, 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(Input::GetTouch(1).fingerId, 0);
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Began);
}

TEST_F(SdlInputTest, SameFingerNumberOnAnotherDeviceIsAnotherFinger) {
    SdlInput::HandleEvent(Finger(SDL_FINGERDOWN, 1, 0.1f, 0.1f, 7));
    // A finger is known by its device and number together. Matching on the number alone would
    // merge these two into one touch.
    SdlInput::HandleEvent(Finger(SDL_FINGERDOWN, 1, 0.2f, 0.2f, 8));
    Input::BeginFrame();
    EXPECT_EQ(Input::TouchCount(), 2);
}

TEST_F(SdlInputTest, KeysMapToTheGamesKeys) {
    struct Case {
        SDL_Keycode code;
        Key key;
    };
    // Escape and Return each have two SDL codes, so the back key and the keypad's enter key work
    // without a game key of their own.
    const Case cases[] = {
        {SDLK_a, Key::A},          {SDLK_m, Key::M},           {SDLK_z, Key::Z},
        {SDLK_0, Key::Alpha0},     {SDLK_5, Key::Alpha5},      {SDLK_9, Key::Alpha9},
        {SDLK_SPACE, Key::Space},  {SDLK_ESCAPE, Key::Escape}, {SDLK_AC_BACK, Key::Escape},
        {SDLK_RETURN, Key::Return}, {SDLK_KP_ENTER, Key::Return},
        {SDLK_UP, Key::Up},        {SDLK_DOWN, Key::Down},     {SDLK_LEFT, Key::Left},
        {SDLK_RIGHT, Key::Right},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(KeyName(c.key)));
        EXPECT_TRUE(SdlInput::HandleEvent(KeyEvent(SDL_KEYDOWN, c.code)));
        Input::BeginFrame();
        EXPECT_TRUE(Input::GetKeyDown(c.key));
        // The release must come before the next case: the paired codes share a game key, and one
        // still held would not show a fresh press.
        SdlInput::HandleEvent(KeyEvent(SDL_KEYUP, c.code));
        Input::BeginFrame();
        EXPECT_TRUE(Input::GetKeyUp(c.key));
    }
}

TEST_F(SdlInputTest, RepeatsAndUnknownKeysPressNothing) {
    SdlInput::HandleEvent(KeyEvent(SDL_KEYDOWN, SDLK_F5));
    // B is a mapped key, so only the repeat flag keeps this event from pressing it. The F5 above
    // has no game key and is passed over without a log line.
    SdlInput::HandleEvent(KeyEvent(SDL_KEYDOWN, SDLK_b, 1));
    Input::BeginFrame();
    EXPECT_FALSE(Input::GetKey(Key::B));
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(SdlInputTest, WindowAndQuitEventsReachTheLoop) {
    EXPECT_TRUE(SdlInput::HandleEvent(Window(SDL_WINDOWEVENT_FOCUS_LOST)));
    EXPECT_TRUE(SdlInput::HandleEvent(Window(SDL_WINDOWEVENT_FOCUS_GAINED)));
    // No frame has begun since the events were handled, so focus changes are readable at once, in
    // the order they came.
    EXPECT_EQ(Input::TakeFocusChanges(), (std::vector<bool>{false, true}));
    EXPECT_TRUE(SdlInput::HandleEvent(Window(SDL_WINDOWEVENT_SIZE_CHANGED, 1080, 1920)));
    EXPECT_EQ(Input::ScreenWidth(), 1080);
    EXPECT_EQ(Input::ScreenHeight(), 1920);

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    EXPECT_TRUE(SdlInput::HandleEvent(quit));
    EXPECT_TRUE(Input::QuitRequested());
}

// The return value tells the caller whether the event was used. An exposed window is refused
// although other window events are accepted, so the choice depends on the window event's own kind
// and not on SDL_WINDOWEVENT alone.
TEST_F(SdlInputTest, NonInputEventsAreLeftToTheCaller) {
    EXPECT_FALSE(SdlInput::HandleEvent(Window(SDL_WINDOWEVENT_EXPOSED)));
    SDL_Event user{};
    user.type = SDL_USEREVENT;
    EXPECT_FALSE(SdlInput::HandleEvent(user));
}

}  // namespace
