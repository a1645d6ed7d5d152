#pragma once
// A screen-sized canvas (one canvas unit to a pixel), a scripted finger routed to the
// widgets, and an empty preference store, for tests that tap buttons as a player would.
#include <memory>

#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/input/ScriptedInput.h"
#include "platform/prefs/Prefs.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "support/EngineTest.h"

class WidgetFixture : public EngineTest {
protected:
    // What the app's frame hooks do first in a frame: read the finger.
    struct InputHook : EngineService {
        void BeginFrame() override { Input::BeginFrame(); }
    };

    void SetUp() override {
        EngineTest::SetUp();
        Prefs::UseMemory();
        Input::Reset();
        script = std::make_shared<ScriptedInput>();
        Input::SetBackend(script);
        World::AddService(&hook);
        MakeCanvas();
    }
    /// A clean world and store with a fresh canvas, for each row of a table of cases.
    void Restart() {
        ResetEngine();
        Prefs::UseMemory();
        script->Clear();
        MakeCanvas();
    }
    void MakeCanvas() {
        canvas = GameObject::Create("Canvas");
        auto* c = canvas->AddComponent<Canvas>();
        c->scaleMode = CanvasScaleMode::ConstantPixelSize;
        c->scaleFactor = 1;
    }
    void TearDown() override {
        EngineTest::TearDown();
        World::RemoveService(&hook);
        Input::Reset();
        Prefs::UseMemory();
    }

    /// A widget centred `offset` pixels from the middle of the screen (or of `parent`).
    GameObject* Widget(const char* name, Vec2 offset, Vec2 size, GameObject* parent = nullptr) {
        GameObject* go = GameObject::Create(name, (parent ? parent : canvas)->transform());
        auto* rt = go->AddComponent<RectTransform>();
        rt->anchoredPosition = offset;
        rt->sizeDelta = size;
        return go;
    }
    /// A widget with an image and a button; `bindTo` gets the click under `method`.
    GameObject* ButtonWidget(const char* name, Vec2 offset, Component* bindTo = nullptr, const char* method = "",
                             GameObject* parent = nullptr) {
        GameObject* go = Widget(name, offset, {120, 120}, parent);
        go->AddComponent<Image>();
        auto* button = go->AddComponent<Button>();
        if (bindTo) {
            MethodBinding b;
            b.target = bindTo;
            b.method = method;
            button->onClick.bindings.push_back(b);
        }
        return go;
    }
    /// Where a widget at `offset` from the middle is on the screen, pixels.
    static Vec2 ScreenAt(Vec2 offset) {
        return Vec2(Input::kDefaultWidth / 2.0f, Input::kDefaultHeight / 2.0f) + offset;
    }
    /// A finger taps the screen there; returns once the click has been delivered.
    void Tap(Vec2 offset) {
        script->Tap(ScreenAt(offset));
        Frames(2);
    }

    InputHook hook;
    std::shared_ptr<ScriptedInput> script;
    GameObject* canvas = nullptr;
    Log::Capture log;
};
