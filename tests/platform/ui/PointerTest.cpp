// Pointer routing: the topmost raycast target gets the press, the handler above it gets
// the release and the click, skipped and swallowing widgets, button states and tints,
// pointer bindings with the pointer position.
#include <functional>

#include "UiFixture.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A full-screen touch surface under a button: the HUD in miniature. On a 540x960 screen the
// button covers x 170..370, y 430..530.
class PointerTest : public UiTest {
protected:
    // The base SetUp comes first: it installs the script and the screen size that the widgets are
    // laid out against. The surface is made before the button because later siblings are on top;
    // the other way round it would cover the button and take its presses. The recorders are
    // objects of their own, so switching off or destroying a widget leaves them able to log.
    void SetUp() override {
        UiTest::SetUp();
        canvas = MakeCanvas("Canvas");
        joystick = MakeRecorder("Joystick");
        shop = MakeRecorder("Shop");
        surface = MakeSurface("Surface", canvas, joystick);
        button = MakeButton("Buy", canvas, {0, 0}, {400, 200}, shop);
    }
    Vec2 ButtonCentre() const { return Centre(button); }

    Canvas* canvas = nullptr;
    UiRecorder* joystick = nullptr;
    UiRecorder* shop = nullptr;
    PointerEvents* surface = nullptr;
    Button* button = nullptr;
};

// The two widgets leave different traces: the button binds only its click, the surface only down,
// up and drag. One line or two therefore tells which of them took the tap.
TEST_F(PointerTest, APressOverTheButtonGoesToTheButtonNotTheSurfaceBehind) {
    EXPECT_EQ(ButtonCentre(), (Vec2{270, 480}));
    script->Tap(ButtonCentre());
    Frames(3);
    EXPECT_THAT(TakeLog(), ElementsAre("Shop: click"));
    script->Tap({50, 60});
    Frames(3);
    EXPECT_THAT(TakeLog(), ElementsAre("Joystick: down [50, 60]", "Joystick: up [50, 60]"));
    EXPECT_EQ(shop->clicks, 1);
}

struct SkipCase {
    const char* name;
    // Runs on the finished button just before the tap, and has to take it out of hit testing
    // without touching the surface.
    std::function<void(Button*)> change;
};

class SkippedTargetTest : public PointerTest, public ::testing::WithParamInterface<SkipCase> {};

// One tap for each way of hiding the button. The log must hold the surface's pair and no click, so
// a press that reached both widgets would fail too.
TEST_P(SkippedTargetTest, ThePressFallsThroughToTheSurface) {
    GetParam().change(button);
    script->Tap(ButtonCentre());
    Frames(3);
    EXPECT_THAT(TakeLog(), ElementsAre("Joystick: down [270, 480]", "Joystick: up [270, 480]"));
}

INSTANTIATE_TEST_SUITE_P(
    Widgets, SkippedTargetTest,
    ::testing::Values(
        SkipCase{"ImageDisabled", [](Button* b) { b->GetComponent<Image>()->SetEnabled(false); }},
        SkipCase{"ImageNotARaycastTarget", [](Button* b) { b->GetComponent<Image>()->raycastTarget = false; }},
        SkipCase{"ObjectInactive", [](Button* b) { b->gameObject()->SetActive(false); }},
        SkipCase{"ParentInactive",
                 [](Button* b) {
                     // The group goes between the button and its old parent, so only an ancestor
                     // is inactive and the button's own flag stays on. Having no RectTransform,
                     // the group passes the canvas rect through and the button stays where the tap
                     // lands.
                     auto* group = GameObject::Create("Group", b->transform()->Parent());
                     b->transform()->SetParent(group->transform(), false);
                     group->SetActive(false);
                 }},
        SkipCase{"CanvasDisabled",
                 [](Button* b) {
                     // The surface moves to a canvas of its own; the button's canvas goes off.
                     auto* other = GameObject::Create("Other")->AddComponent<Canvas>();
                     // Without this move the surface would go off together with the button's
                     // canvas, and nothing would be left to log the press.
                     World::Find("Surface")->transform()->SetParent(other->transform(), false);
                     b->GetComponentInParent<Canvas>()->SetEnabled(false);
                 }}),
    [](const auto& info) { return std::string(info.param.name); });

// A hit is settled by the image, not by whether anyone listens. The panel sits 400 units, or 200
// pixels, below the button's centre, clear of it, with only the surface behind. While its image is
// a raycast target the press ends there unheard; once it is not, the same tap gives the surface's
// down and up.
TEST_F(PointerTest, APanelWithoutHandlersSwallowsThePress) {
    RectTransform* panel = MakeBox("Panel", canvas, {0, -400}, {600, 300});
    Image* image = AddImage(panel);
    Vec2 at = Centre(panel);
    script->Tap(at);
    Frames(3);
    EXPECT_THAT(TakeLog(), IsEmpty());
    image->raycastTarget = false;
    script->Tap(at);
    Frames(3);
    EXPECT_EQ(TakeLog().size(), 2u);
}

TEST_F(PointerTest, ALabelOnTheButtonHandsThePressToTheButton) {
    // A child is hit before its parent, so the raycast finds the label. HandlerFor then climbs
    // from the hit to the nearest object that handles pointers, here the button.
    RectTransform* label = MakeStretch("Label", button);
    label->gameObject()->AddComponent<Text>()->text = "Buy";
    EXPECT_EQ(UiService::Raycast(ButtonCentre())->gameObject(), label->gameObject());
    EXPECT_EQ(UiService::HandlerFor(UiService::Raycast(ButtonCentre())), button->gameObject());
    script->Tap(ButtonCentre());
    Frames(3);
    EXPECT_THAT(TakeLog(), ElementsAre("Shop: click"));
}

TEST_F(PointerTest, LaterSiblingsAndHigherSortingOrdersAreOnTop) {
    UiRecorder* other = MakeRecorder("Other");
    Button* second = MakeButton("Second", canvas, {0, 0}, {400, 200}, other);
    // Returns the log line only when there is exactly one. A tap that reaches nobody, or more than
    // one widget, gives "?" and fails every comparison below.
    auto tapResult = [&] {
        script->Tap(ButtonCentre());
        Frames(3);
        auto log = TakeLog();
        return log.size() == 1 ? log[0] : std::string("?");
    };
    EXPECT_EQ(tapResult(), "Other: click");
    // Second goes behind Shop's button and stays there, which is why Shop is the answer for this
    // canvas in the rest of the test.
    second->transform()->SetAsFirstSibling();
    EXPECT_EQ(tapResult(), "Shop: click");

    // A canvas earlier in the hierarchy but with a higher sorting order is on top...
    auto* screens = GameObject::Create("Screens");
    // Both canvases get a common parent so that their order in the hierarchy can be changed with
    // the sibling calls.
    canvas->transform()->SetParent(screens->transform(), false);
    auto* popupGo = GameObject::Create("Popup", screens->transform());
    popupGo->transform()->SetAsFirstSibling();
    Canvas* popup = popupGo->AddComponent<Canvas>();
    popup->sortingOrder = 5;
    UiRecorder* dialog = MakeRecorder("Dialog");
    // Smaller than the button below but centred on the same point, so the tap hits both and only
    // the canvas order decides.
    MakeButton("Ok", popup, {0, 0}, {100, 100}, dialog);
    EXPECT_EQ(tapResult(), "Dialog: click");
    // ... and below once its order is lower; with equal orders the later canvas wins.
    popup->sortingOrder = -1;
    EXPECT_EQ(tapResult(), "Shop: click");
    popup->sortingOrder = 0;
    // Popup is still the first sibling, so at equal orders the main canvas is the later one and
    // wins.
    EXPECT_EQ(tapResult(), "Shop: click");
    popupGo->transform()->SetAsLastSibling();
    EXPECT_EQ(tapResult(), "Dialog: click");
}

TEST_F(PointerTest, ClicksOnlyWhenReleasedOverTheButton) {
    // The outside point lies above the button's top edge at y 530 and over the surface, so a
    // release handed to whatever is under the pointer would show up in the log.
    Vec2 c = ButtonCentre(), outside{270, 700};
    // Dragged off and let go outside: no click, and the surface hears nothing either.
    script->Drag(c, outside, 4);
    Frames(8);
    EXPECT_THAT(TakeLog(), IsEmpty());
    // Off and back on before letting go: a click.
    int t = 0;
    script->PointerDown(c, t);
    // MoveOver returns the frame at which the script can go on, and t carries it from one gesture
    // to the next.
    t = script->MoveOver(c, outside, 2, t + 1);
    // The pointer comes back to (320, 480), not the point it was pressed at but still within the
    // button's x range of 170 to 370.
    t = script->MoveOver(outside, c + Vec2{50, 0}, 2, t);
    script->PointerUp(c + Vec2{50, 0}, t);
    Frames(t + 2);
    EXPECT_THAT(TakeLog(), ElementsAre("Shop: click"));
    // Pressed on the surface and let go over the button: the surface keeps the press.
    script->Drag({270, 200}, c, 2);
    Frames(6);
    // The 280 pixels up are split into two steps of 140: 200, 340, 480. The last drag and the
    // release are over the button and still go to the surface, which took the press.
    EXPECT_THAT(TakeLog(), ElementsAre("Joystick: down [270, 200]", "Joystick: drag [270, 340]",
                                       "Joystick: drag [270, 480]", "Joystick: up [270, 480]"));
}

// Both events fall in the same frame, so at no frame is the pointer seen as held. The click has to
// come from the events, not from comparing states between frames.
TEST_F(PointerTest, PressAndReleaseBetweenTwoFramesStillClick) {
    script->PointerDown(ButtonCentre());
    script->PointerUp(ButtonCentre());
    Frames(2);
    EXPECT_THAT(TakeLog(), ElementsAre("Shop: click"));
}

TEST_F(PointerTest, AFingerWorksLikeTheMouse) {
    script->TouchBegin(0, ButtonCentre());
    script->TouchEnd(0, ButtonCentre(), 1);
    Frames(3);
    EXPECT_THAT(TakeLog(), ElementsAre("Shop: click"));
}

// Losing focus and a cancelled touch both end a press without the user letting go. Over the button
// they must clear the pressed object but not count as a click, even though the pointer never left
// it.
TEST_F(PointerTest, AReleaseTheSystemMadeIsNoClick) {
    script->PointerDown(ButtonCentre());
    script->FocusChange(false, 2);
    Frames(4);
    EXPECT_THAT(TakeLog(), IsEmpty());
    EXPECT_EQ(UiService::PressedObject(), nullptr);
    // Focus is handed back before the touch, so that its missing click is down to the cancel and
    // not to the earlier focus loss.
    script->FocusChange(true);
    script->TouchBegin(3, ButtonCentre(), 1);
    script->TouchCancel(3, ButtonCentre(), 2);
    Frames(4);
    EXPECT_THAT(TakeLog(), IsEmpty());
    // The surface still hears its release, so a joystick never sticks.
    script->PointerDown({50, 50});
    script->FocusChange(false, 1);
    Frames(3);
    EXPECT_THAT(TakeLog(), ElementsAre("Joystick: down [50, 50]", "Joystick: up [50, 50]"));
}

TEST_F(PointerTest, NonInteractableButtonIgnoresThePointerAndShowsItsDisabledTint) {
    Image* image = button->GetComponent<Image>();
    image->color = Color(1, 0.5f, 0.25f, 1);
    button->disabledColor = Color(0.5f, 0.5f, 0.5f, 0.5f);
    button->pressedColor = Color(0.8f, 0.8f, 0.8f, 1);
    button->interactable = false;
    script->Tap(ButtonCentre());
    Frames(3);
    // Ignored, and still covering the surface behind it.
    EXPECT_THAT(TakeLog(), IsEmpty());
    ASSERT_EQ(Drawn().size(), 1u);  // the invisible surface draws nothing
    // The tint multiplies the image's colour channel by channel: 1 x 0.5, 0.5 x 0.5, 0.25 x 0.5,
    // and alpha 1 x 0.5. MakeButton sets the fade to zero, so one frame is enough to see each new
    // look.
    EXPECT_EQ(QuadAt(0)->color, Color(0.5f, 0.25f, 0.125f, 0.5f));

    button->interactable = true;
    Frames(1);
    EXPECT_EQ(QuadAt(0)->color, image->color);
    // Held down over it: the pressed look; dragged off: normal again; let go: a click.
    script->PointerDown(ButtonCentre());
    Frames(1);
    EXPECT_TRUE(button->IsPressed());
    // Pressed tint times image colour: 0.8 x 1, 0.8 x 0.5, 0.8 x 0.25.
    EXPECT_EQ(QuadAt(0)->color, Color(0.8f, 0.4f, 0.2f, 1));
    script->PointerMove({270, 800});
    Frames(1);
    EXPECT_FALSE(button->IsPressed());
    EXPECT_EQ(QuadAt(0)->color, image->color);
    // Switched off while held: no click on release.
    script->PointerMove(ButtonCentre());
    Frames(1);
    // The pointer is back over the button, so a release here would otherwise click; only the flag
    // stops it.
    button->interactable = false;
    script->PointerUp(ButtonCentre());
    Frames(2);
    EXPECT_THAT(TakeLog(), IsEmpty());
    EXPECT_EQ(image->color, Color(1, 0.5f, 0.25f, 1));  // the tint never writes the colour
}

TEST_F(PointerTest, TintChangesFadeButTheFirstLookShowsAtOnce) {
    // MakeButton turns fading off, so it has to be switched on here. The first look must still
    // appear in full after one frame, with no fade into it.
    button->fadeDuration = 0.1f;
    button->interactable = false;
    Frames(1);
    EXPECT_EQ(QuadAt(0)->color, button->disabledColor);
    button->interactable = true;
    Frames(3);  // 0.05 s of 0.1 s
    const Color mid = QuadAt(0)->color;
    EXPECT_GT(mid.a, button->disabledColor.a);
    EXPECT_LT(mid.a, 1.0f);
    // Nine frames since the change make 0.15 s, past the 0.1 s fade, so the colour must match
    // exactly and not just come close.
    Frames(6);
    EXPECT_EQ(QuadAt(0)->color, button->normalColor);
}

TEST_F(PointerTest, PointerBindingsGetThePositionAndCodeListenersTheWholeEvent) {
    UiRecorder* pad = MakeRecorder("Pad");
    RectTransform* rt = MakeRect("PadArea", canvas, {0, 0}, {0, 0}, {0, 0}, {100, 100}, {200, 200});
    AddImage(rt);
    auto* events = rt->gameObject()->AddComponent<PointerEvents>();
    // Two bindings on one event run in list order. TouchDown receives the position; Clicked takes
    // no argument and is called without one, which is why a click line follows each down.
    events->pointerDown.bindings = {Bind(pad, "TouchDown"), Bind(pad, "Clicked")};
    events->drag.bindings = {Bind(pad, "TouchDrag")};
    events->pointerUp.bindings = {Bind(pad, "TouchUp")};
    MethodBinding ping = Bind(pad, "Ping");
    // A binding with an argument of its own passes that in place of the pointer position.
    ping.argument = Value("hello");
    events->pointerUp.bindings.push_back(ping);
    std::vector<PointerEventData> drags;
    events->drag.AddListener(Delegate<const PointerEventData&>::Bind(
        pad, [&drags](const PointerEventData& e) { drags.push_back(e); }));

    // Pad covers x 50..150, y 50..150 on screen; let go far outside it.
    script->Drag({100, 100}, {300, 400}, 2);
    Frames(6);
    EXPECT_THAT(TakeLog(), ElementsAre("Pad: down [100, 100]", "Pad: click", "Pad: drag [200, 250]",
                                       "Pad: drag [300, 400]", "Pad: up [300, 400]", "Pad: ping hello"));
    ASSERT_EQ(drags.size(), 2u);
    // Two steps cover (200, 300), so each delta is (100, 150). It is measured from the previous
    // drag, while pressPosition stays at the point of the press.
    EXPECT_EQ(drags[0].delta, (Vec2{100, 150}));
    EXPECT_EQ(drags[1].delta, (Vec2{100, 150}));
    EXPECT_EQ(drags[1].pressPosition, (Vec2{100, 100}));
    // A held pointer that does not move sends no drags.
    script->PointerDown({100, 100});
    Frames(5);
    EXPECT_THAT(TakeLog(), ElementsAre("Pad: down [100, 100]", "Pad: click"));
    EXPECT_EQ(drags.size(), 2u);
}

TEST_F(PointerTest, ReportsTheWidgetUnderThePointer) {
    script->PointerMove(ButtonCentre());
    Frames(1);
    EXPECT_TRUE(UiService::IsPointerOverWidget());
    EXPECT_EQ(UiService::WidgetUnderPointer(), button->gameObject());
    script->PointerMove({20, 20});
    Frames(1);
    EXPECT_EQ(UiService::WidgetUnderPointer(), surface->gameObject());
    // The surface covers the whole screen, so once its image stops being a target there is no
    // widget left under (20, 20).
    surface->GetComponent<Image>()->raycastTarget = false;
    Frames(1);
    EXPECT_FALSE(UiService::IsPointerOverWidget());
    EXPECT_EQ(UiService::Raycast({20, 20}), nullptr);
}

// Switching the target off drops the press for good: neither the three moves nor the release reach
// it, and they are not passed on to another widget. A new press after switching it back on works
// as usual.
TEST_F(PointerTest, APressTargetSwitchedOffMidPressHearsNothingMore) {
    script->PointerDown({100, 100});
    Frames(1);
    EXPECT_EQ(UiService::PressedObject(), surface->gameObject());
    surface->gameObject()->SetActive(false);
    script->MoveOver({100, 100}, {100, 300}, 3);
    script->PointerUp({100, 300}, 3);
    Frames(5);
    EXPECT_THAT(TakeLog(), ElementsAre("Joystick: down [100, 100]"));
    EXPECT_EQ(UiService::PressedObject(), nullptr);
    surface->gameObject()->SetActive(true);
    script->Tap({100, 100});
    Frames(3);
    EXPECT_EQ(TakeLog().size(), 2u);
}

TEST_F(PointerTest, ABindingWhoseTargetIsGoneLogsAndTheOthersStillRun) {
    UiRecorder* second = MakeRecorder("Second");
    // Added after Shop's binding, so the dead target comes first in the list and must not stop the
    // ones behind it.
    button->onClick.bindings.push_back(Bind(second, "Clicked"));
    int codeClicks = 0;
    button->onClick.AddListener(Delegate<>::Bind(second, [&codeClicks] { ++codeClicks; }));
    GameObject::DestroyImmediate(shop->gameObject());
    script->Tap(ButtonCentre());
    Frames(3);
    EXPECT_THAT(TakeLog(), ElementsAre("Second: click"));
    EXPECT_EQ(codeClicks, 1);
    // This is the engine's log, not the recorders' one. A single message is expected for the
    // single click, and it names the widget's path so the broken binding can be found.
    EXPECT_EQ(log.Count("has no target any more"), 1);
    EXPECT_TRUE(log.Contains("Canvas/Buy"));
}

TEST_F(PointerTest, AHandlerThatDestroysItsOwnWidgetIsSafe) {
    button->onClick.AddListener(
        Delegate<>::Bind(button, [this] { GameObject::DestroyImmediate(button->gameObject()); }));
    auto* second = button->gameObject()->AddComponent<PointerEvents>();
    // Shop is now bound to the button's onClick and to this component's click on the same object,
    // yet one line is expected: destroying the object in the middle of the click ends its
    // delivery.
    second->pointerClick.bindings.push_back(Bind(shop, "Clicked"));
    script->Tap(ButtonCentre());
    Frames(3);
    EXPECT_THAT(TakeLog(), ElementsAre("Shop: click"));
    EXPECT_EQ(World::Find("Buy"), nullptr);
    // Written as numbers because ButtonCentre would read the button that has just been destroyed.
    script->Tap({270, 480});
    Frames(3);
    EXPECT_EQ(TakeLog().size(), 2u);  // the surface is hit again
}

}  // namespace
