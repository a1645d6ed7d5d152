// The widget layer's share of a frame on a HUD-sized canvas: a full-screen touch surface,
// then rows of panels each holding an icon, a label and a button (4 graphics a row). Measured:
// building the draw list (layout included), one raycast, and the pointer routing of a frame
// with the pointer held and moving (what a joystick drag costs).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/input/ScriptedInput.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/PointerEvents.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiService.h"

namespace {

RectTransform* Widget(const std::string& name, Transform* parent, Vec2 anchorMin, Vec2 anchorMax, Vec2 pos,
                      Vec2 size) {
    auto* go = GameObject::Create(name, parent);
    auto* rt = go->AddComponent<RectTransform>();
    rt->anchorMin = anchorMin;
    rt->anchorMax = anchorMax;
    rt->anchoredPosition = pos;
    rt->sizeDelta = size;
    return rt;
}

// `rows` rows of 4 graphics under a canvas, over a touch surface.
Canvas* BuildHud(int rows) {
    World::Clear();
    auto* canvas = GameObject::Create("Hud")->AddComponent<Canvas>();
    Transform* root = canvas->transform();
    auto* surface = Widget("Surface", root, {0, 0}, {1, 1}, {}, {});
    surface->gameObject()->AddComponent<Image>()->color = Color::Clear();
    surface->gameObject()->AddComponent<PointerEvents>();
    for (int i = 0; i < rows; ++i) {
        float y = 100.0f + float(i % 16) * 110.0f;
        auto* panel = Widget("Panel", root, {0, 0}, {1, 0}, {0, y}, {-80, 100});
        auto* im = panel->gameObject()->AddComponent<Image>();
        im->sprite.name = "rounded_rect";
        im->type = ImageType::Sliced;
        auto* icon = Widget("Icon", panel->transform(), {0, 0.5f}, {0, 0.5f}, {60, 0}, {80, 80});
        icon->gameObject()->AddComponent<Image>()->sprite.name = "icon_cash";
        auto* label = Widget("Label", panel->transform(), {0, 0}, {1, 1}, {}, {-240, 0});
        auto* text = label->gameObject()->AddComponent<Text>();
        text->text = "$ " + std::to_string(i * 25);
        text->outline = true;
        auto* button = Widget("Buy", panel->transform(), {1, 0.5f}, {1, 0.5f}, {-90, 0}, {160, 80});
        button->gameObject()->AddComponent<Image>()->sprite.name = "rounded_rect";
        button->gameObject()->AddComponent<Button>();
    }
    return canvas;
}

void BM_DrawList(benchmark::State& state) {
    Input::Reset();
    BuildHud(int(state.range(0)));
    // Into a frame's own list, as the render phase does.
    RenderFrame frame;
    for (auto _ : state) {
        frame.ui.clear();
        UiService::Get().Contribute(frame);
        benchmark::DoNotOptimize(&frame.ui[0]);
    }
    state.counters["draws"] = double(frame.ui.size());
    World::Clear();
}
BENCHMARK(BM_DrawList)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);

void BM_Raycast(benchmark::State& state) {
    Input::Reset();
    BuildHud(int(state.range(0)));
    // Lower-left: under the last rows, so the search walks past most widgets first.
    for (auto _ : state) benchmark::DoNotOptimize(UiService::Raycast({30, 30}));
    World::Clear();
}
BENCHMARK(BM_Raycast)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);

void BM_DragFrame(benchmark::State& state) {
    Input::Reset();
    auto script = std::make_shared<ScriptedInput>();
    Input::SetBackend(script);
    BuildHud(int(state.range(0)));
    script->PointerDown({270, 30});
    Input::BeginFrame();
    UiService::Get().BeginFrame();
    float x = 270;
    for (auto _ : state) {
        x = x > 500 ? 40 : x + 3;
        script->PointerMove({x, 30});
        Input::BeginFrame();
        UiService::Get().BeginFrame();
    }
    World::Clear();
    Input::Reset();
}
BENCHMARK(BM_DragFrame)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);

}  // namespace
