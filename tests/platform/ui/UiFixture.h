#pragma once
// Widget tests: a clean world and Input with a script attached, a 540x960 screen, the
// input read at the start of each frame as the engine does, and helpers that build
// canvases and widgets in code.
#include <gmock/gmock.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/input/ScriptedInput.h"
#include "platform/render/RenderService.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/PointerEvents.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiService.h"
#include "support/EngineTest.h"

// Lines "<object>: <what>" in the order the calls came, e.g. "Pad: down [120, 300]".
std::vector<std::string>& UiLog();

// Receives widget bindings by name: Clicked, TouchDown / TouchUp / TouchDrag (which get
// the pointer position) and Ping (which gets the binding's own argument).
class UiRecorder : public Behaviour {
    COFFEE_COMPONENT(UiRecorder, Behaviour)
    int clicks = 0;
    void Clicked();
    void TouchDown(const Value& at);
    void TouchUp(const Value& at);
    void TouchDrag(const Value& at);
    void Ping(const std::string& word);
};

class UiTest : public EngineTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A canvas object at the top of the world (reference 1080x1920, matching the width).
    Canvas* MakeCanvas(const std::string& name, int sortingOrder = 0);
    // A widget object under `parent` with a RectTransform laid out by the arguments.
    RectTransform* MakeRect(const std::string& name, Component* parent, Vec2 anchorMin, Vec2 anchorMax,
                            Vec2 pivot, Vec2 anchoredPosition, Vec2 sizeDelta);
    // A centred fixed-size widget.
    RectTransform* MakeBox(const std::string& name, Component* parent, Vec2 position, Vec2 size) {
        return MakeRect(name, parent, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, position, size);
    }
    // A widget covering its parent.
    RectTransform* MakeStretch(const std::string& name, Component* parent) {
        return MakeRect(name, parent, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    }
    static Image* AddImage(Component* on, Color color = Color::White()) {
        auto* im = on->gameObject()->AddComponent<Image>();
        im->color = color;
        return im;
    }
    // A button with an image and an onClick binding to `recorder`'s Clicked.
    Button* MakeButton(const std::string& name, Component* parent, Vec2 position, Vec2 size,
                       UiRecorder* recorder);
    // Full-screen invisible surface whose PointerEvents bind TouchDown/Up/Drag to `recorder`.
    PointerEvents* MakeSurface(const std::string& name, Component* parent, UiRecorder* recorder);
    UiRecorder* MakeRecorder(const std::string& name = "Recorder");

    static MethodBinding Bind(Component* target, const std::string& method) {
        MethodBinding b;
        b.target = target;
        b.method = method;
        return b;
    }
    // The centre of a widget on screen, pixels.
    static Vec2 Centre(const Component* widget) {
        return widget->GetComponent<RectTransform>()->GetWorldRect().Center();
    }
    static std::vector<std::string> TakeLog();
    // What the widgets drew in the last frame.
    static const UiDrawList& Drawn() { return RenderService::LastFrame().ui; }
    static const UiQuad* QuadAt(size_t i);
    static const UiText* TextAt(size_t i);

    std::shared_ptr<ScriptedInput> script;
    Log::Capture log;

private:
    class InputHook : public EngineService {
    public:
        void BeginFrame() override { Input::BeginFrame(); }
    } inputHook_;
};

::testing::AssertionResult RectNear(const char* a, const char* b, const Rect& x, const Rect& y);
#define EXPECT_RECT_NEAR(a, b) EXPECT_PRED_FORMAT2(RectNear, a, b)
