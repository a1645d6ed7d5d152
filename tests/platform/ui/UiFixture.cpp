/*
 * Builds small widget trees and records what reaches them, so that tests can compare plain
 * strings. Events bound to a recorder by method name end up in one log shared by the whole
 * process, which TakeLog empties as it reads. SetUp installs scripted input on a 540x960 screen
 * and has to run before widgets are made; TearDown takes it out again. A test scripts pointer
 * events, runs frames, then reads the log or the drawn items.
 */
#include "UiFixture.h"

#include <cmath>
#include <sstream>

std::vector<std::string>& UiLog() {
    static std::vector<std::string> log;
    return log;
}

namespace {
std::string Position(const Value& at) {
    // Anything but a pair of numbers is printed as JSON in round brackets, so a wrong argument
    // shows up as a mismatch in the log.
    if (!at.IsArray() || at.Size() != 2) return "(" + at.ToJson() + ")";
    return "[" + std::to_string(int(std::lround(at[0].AsDouble()))) + ", " +
           std::to_string(int(std::lround(at[1].AsDouble()))) + "]";
}
}  // namespace

REGISTER_COMPONENT(UiRecorder)
void UiRecorder::Reflect(TypeBuilder<UiRecorder>& t) {
    // Bindings look these methods up by string, so the names must match those passed to Bind.
    t.Method("Clicked", &UiRecorder::Clicked);
    t.Method("TouchDown", &UiRecorder::TouchDown);
    t.Method("TouchUp", &UiRecorder::TouchUp);
    t.Method("TouchDrag", &UiRecorder::TouchDrag);
    t.Method("Ping", &UiRecorder::Ping);
}
void UiRecorder::Clicked() {
    // TakeLog does not reset this count; it runs on for the recorder's whole life.
    ++clicks;
    UiLog().push_back(Name() + ": click");
}
void UiRecorder::TouchDown(const Value& at) { UiLog().push_back(Name() + ": down " + Position(at)); }
void UiRecorder::TouchUp(const Value& at) { UiLog().push_back(Name() + ": up " + Position(at)); }
void UiRecorder::TouchDrag(const Value& at) { UiLog().push_back(Name() + ": drag " + Position(at)); }
void UiRecorder::Ping(const std::string& word) { UiLog().push_back(Name() + ": ping " + word); }

void UiTest::SetUp() {
    EngineTest::SetUp();
    Input::Reset();
    script = std::make_shared<ScriptedInput>();
    Input::SetBackend(script);
    Input::SetScreenSize(540, 960);
    World::AddService(&inputHook_);
    UiLog().clear();
}

void UiTest::TearDown() {
    EngineTest::TearDown();
    // The hook is a member of the fixture, so the World must let go of it before the fixture is
    // destroyed.
    World::RemoveService(&inputHook_);
    Input::Reset();
    UiLog().clear();
}

Canvas* UiTest::MakeCanvas(const std::string& name, int sortingOrder) {
    auto* go = GameObject::Create(name);
    auto* c = go->AddComponent<Canvas>();
    c->sortingOrder = sortingOrder;
    return c;
}

RectTransform* UiTest::MakeRect(const std::string& name, Component* parent, Vec2 anchorMin, Vec2 anchorMax,
                                Vec2 pivot, Vec2 anchoredPosition, Vec2 sizeDelta) {
    auto* go = GameObject::Create(name, parent ? parent->transform() : nullptr);
    auto* rt = go->AddComponent<RectTransform>();
    rt->anchorMin = anchorMin;
    rt->anchorMax = anchorMax;
    rt->pivot = pivot;
    rt->anchoredPosition = anchoredPosition;
    rt->sizeDelta = sizeDelta;
    return rt;
}

Button* UiTest::MakeButton(const std::string& name, Component* parent, Vec2 position, Vec2 size,
                           UiRecorder* recorder) {
    auto* rt = MakeBox(name, parent, position, size);
    AddImage(rt);
    auto* b = rt->gameObject()->AddComponent<Button>();
    b->fadeDuration = 0;
    if (recorder) b->onClick.bindings.push_back(Bind(recorder, "Clicked"));
    return b;
}

PointerEvents* UiTest::MakeSurface(const std::string& name, Component* parent, UiRecorder* recorder) {
    auto* rt = MakeStretch(name, parent);
    // Fully transparent, yet still a raycast target: the image is what lets the surface be hit.
    AddImage(rt, Color::Clear());
    auto* pe = rt->gameObject()->AddComponent<PointerEvents>();
    if (recorder) {
        pe->pointerDown.bindings.push_back(Bind(recorder, "TouchDown"));
        pe->pointerUp.bindings.push_back(Bind(recorder, "TouchUp"));
        pe->drag.bindings.push_back(Bind(recorder, "TouchDrag"));
    }
    return pe;
}

UiRecorder* UiTest::MakeRecorder(const std::string& name) {
    return GameObject::Create(name)->AddComponent<UiRecorder>();
}

std::vector<std::string> UiTest::TakeLog() {
    std::vector<std::string> out;
    out.swap(UiLog());
    return out;
}

const UiQuad* UiTest::QuadAt(size_t i) {
    // The index counts drawn items of every kind. Null means either past the end or an item of
    // another kind.
    return i < Drawn().size() ? std::get_if<UiQuad>(&Drawn()[i]) : nullptr;
}
const UiText* UiTest::TextAt(size_t i) {
    return i < Drawn().size() ? std::get_if<UiText>(&Drawn()[i]) : nullptr;
}

::testing::AssertionResult RectNear(const char* a, const char* b, const Rect& x, const Rect& y) {
    const float tol = 1e-3f;
    // Each component is compared on its own. A NaN fails, since no comparison with it is true.
    if (std::fabs(x.x - y.x) < tol && std::fabs(x.y - y.y) < tol && std::fabs(x.width - y.width) < tol &&
        std::fabs(x.height - y.height) < tol)
        return ::testing::AssertionSuccess();
    std::ostringstream s;
    s << a << " is {" << x.x << ", " << x.y << ", " << x.width << ", " << x.height << "}, " << b << " is {"
      << y.x << ", " << y.y << ", " << y.width << ", " << y.height << "}";
    return ::testing::AssertionFailure() << s.str();
}
