#pragma once
// A 540x960 screen with a scripted finger read at the start of each frame, and the HUD's
// stick built in code: a canvas, a full-screen touch surface bound to the input manager's
// "TouchDown" / "TouchUp", and the pad (200 pixels wide, home centred at (270, 200)) with an
// 80-pixel knob and a glow, so the knob's range is 60 pixels at any canvas scale.
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/input/ScriptedInput.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/PointerEvents.h"
#include "platform/ui/RectTransform.h"
#include "player/InputManager.h"
#include "player/JoyPad.h"
#include "support/EngineTest.h"

// Writes every input event it hears as a line: "OnDrag true", "Drag (1, 0, 0) x1",
// "OnHold false"; with the frame it came in ("@12") when `frames` is set.
class InputRecorder : public Behaviour {
public:
    std::vector<std::string> lines;
    bool frames = false;

    void Listen(InputManager* m) {
        m->OnDrag.Add(this, &InputRecorder::OnDrag);
        m->Drag.Add(this, &InputRecorder::Drag);
        m->OnHold.Add(this, &InputRecorder::OnHold);
    }
    void OnDrag(bool on) { Note(std::string("OnDrag ") + (on ? "true" : "false")); }
    void OnHold(bool on) { Note(std::string("OnHold ") + (on ? "true" : "false")); }
    void Drag(Vec3 direction, float magnitude) {
        char text[96];
        std::snprintf(text, sizeof text, "Drag (%g, %g, %g) x%g", Round(direction.x), Round(direction.y),
                      Round(direction.z), Round(magnitude));
        Note(text);
    }
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        out.swap(lines);
        return out;
    }

private:
    static double Round(float v) { return std::round(double(v) * 100) / 100 + 0.0; }
    void Note(const std::string& what) {
        lines.push_back(frames ? what + " @" + std::to_string(Time::FrameCount()) : what);
    }
};

class StickTest : public EngineTest {
protected:
    static constexpr float kRange = 60;           ///< pixels: 200 / 2 - 80 / 2
    static constexpr Vec2 kHome{270, 200};        ///< pixels, the pad's home centre

    void SetUp() override {
        EngineTest::SetUp();
        Input::Reset();
        script = std::make_shared<ScriptedInput>();
        Input::SetBackend(script);
        Input::SetScreenSize(540, 960);
        World::AddService(&hook_);
        InputManager::Instance = nullptr;
    }
    void TearDown() override {
        EngineTest::TearDown();
        World::RemoveService(&hook_);
        Input::Reset();
    }

    // `canvasScale` screen pixels per canvas unit (0.5: the 1080x1920 HUD on this screen).
    // The manager is configured by `setup` before it is created.
    template <class F>
    void Build(float canvasScale, F setup) {
        GameObject* hud = GameObject::Create("HUD");
        auto* canvas = hud->AddComponent<Canvas>();
        if (canvasScale == 1.0f) {
            canvas->scaleMode = CanvasScaleMode::ConstantPixelSize;
        } else {
            canvas->scaleMode = CanvasScaleMode::ScaleWithScreenSize;
            canvas->referenceResolution = Vec2{540, 960} / canvasScale;
        }
        const float unit = 1.0f / canvasScale;  // canvas units per pixel

        surface = Widget("TouchSurface", hud, {0, 0}, {1, 1}, {0, 0})->gameObject()->AddComponent<PointerEvents>();
        surface->gameObject()->AddComponent<Image>()->color = Color::Clear();

        GameObject* input = GameObject::Create("Input", hud->transform());
        input->SetActive(false);  // created (Awake) once everything below is wired
        manager = input->AddComponent<InputManager>();
        // Laid out by its anchors alone, as a level writes it.
        pad = Widget("Pad", input, {(kHome.x - 100) / 540, (kHome.y - 100) / 960},
                   {(kHome.x + 100) / 540, (kHome.y + 100) / 960}, {0, 0});
        knob = Widget("Knob", pad->gameObject(), {0.5f, 0.5f}, {0.5f, 0.5f}, Vec2{80, 80} * unit);
        glow = Widget("Glow", pad->gameObject(), {0.5f, 0.5f}, {0.5f, 0.5f}, Vec2{20, 200} * unit);
        stick = pad->gameObject()->AddComponent<JoyPad>();
        stick->Handle = knob;
        stick->Glow = glow;
        stick->HandleFollowSpeed = 6000;
        setup(*manager, *stick);

        surface->pointerDown.bindings.push_back(Bind(manager, "TouchDown"));
        surface->pointerUp.bindings.push_back(Bind(manager, "TouchUp"));
        input->SetActive(true);

        recorder = GameObject::Create("Player")->AddComponent<InputRecorder>();
        recorder->Listen(manager);
        Frames(1);  // everything starts
    }
    void Build(float canvasScale = 1.0f) {
        Build(canvasScale, [](InputManager&, JoyPad&) {});
    }

    // Pointer script helpers: each plays its events and steps the frames they need.
    void Down(Vec2 at) {
        script->PointerDown(at);
        Frames(1);
    }
    void MoveTo(Vec2 at, int frames = 1) {
        script->PointerMove(at);
        Frames(frames);
    }
    void Up(Vec2 at) {
        script->PointerUp(at);
        Frames(1);
    }

    static Vec2 Centre(const RectTransform* r) { return r->ScreenPosition(); }
    static ::testing::AssertionResult Near(Vec2 a, Vec2 b, float tolerance = 1e-2f) {
        if ((a - b).Magnitude() <= tolerance) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "(" << a.x << ", " << a.y << ") is not (" << b.x << ", " << b.y << ")";
    }

    std::shared_ptr<ScriptedInput> script;
    InputManager* manager = nullptr;
    JoyPad* stick = nullptr;
    RectTransform* pad = nullptr;
    RectTransform* knob = nullptr;
    RectTransform* glow = nullptr;
    PointerEvents* surface = nullptr;
    InputRecorder* recorder = nullptr;
    Log::Capture log;

private:
    static MethodBinding Bind(Component* target, const std::string& method) {
        MethodBinding b;
        b.target = target;
        b.method = method;
        return b;
    }
    static RectTransform* Widget(const std::string& name, GameObject* parent, Vec2 anchorMin, Vec2 anchorMax,
                               Vec2 sizeDelta) {
        auto* rt = GameObject::Create(name, parent->transform())->AddComponent<RectTransform>();
        rt->anchorMin = anchorMin;
        rt->anchorMax = anchorMax;
        rt->sizeDelta = sizeDelta;
        return rt;
    }
    struct InputHook : EngineService {
        void BeginFrame() override { Input::BeginFrame(); }
    } hook_;
};
