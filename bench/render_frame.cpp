// Cost of one frame the size of the default level, at 540x960 offscreen (Mesa llvmpipe
// here): a few hundred mesh draws, a hundred items, a HUD of about 30 quads and 10 texts.
// PlanFrame is the renderer's own CPU work; DrawFrame adds GL submission and waits for
// the rasteriser to finish (llvmpipe rasterises on the CPU), i.e. the frame's real cost.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include <SDL.h>

#include "platform/render/FramePlanner.h"
#include "platform/render/GlRenderer.h"
#include "platform/render/NullRenderer.h"

namespace {

Color Rgb(int r, int g, int b) { return Color::FromBytes(r, g, b); }

void Add(RenderFrame& f, PrimitiveMesh mesh, Vec3 pos, Vec3 scale, Color color) {
    MeshDraw d;
    d.mesh = mesh;
    d.world = Mat4::TRS(pos, Quat::Euler(0, pos.x * 7, 0), scale);
    d.material.color = color;
    f.meshes.push_back(d);
}

RenderFrame LevelSizedFrame() {
    RenderFrame f;
    f.width = 540;
    f.height = 960;
    f.camera.position = {0, 13.8f, -5.6f};
    f.camera.rotation = Quat::Euler(50, 0, 0);
    // Eleven floor tiles.
    for (int i = 0; i < 11; ++i) {
        MeshDraw tile;
        tile.world = Mat4::TRS({float(i % 3 - 1) * 10, -0.1f, float(i / 3) * 8}, Quat::Identity(), {10, 0.2f, 8});
        tile.material.texture = i % 2 ? "tiles" : "wood";
        tile.material.worldMapped = true;
        tile.material.tiling = {0.25f, 0.25f};
        f.meshes.push_back(tile);
    }
    // Seven trees with five beans each, shaking crowns.
    for (int t = 0; t < 7; ++t) {
        Vec3 at{-10.0f + t * 1.5f, 0, 12.0f + (t % 2) * 4};
        Add(f, PrimitiveMesh::Cylinder, at + Vec3{0, 0.6f, 0}, {0.3f, 0.6f, 0.3f}, Rgb(120, 84, 56));
        MeshDraw crown;
        crown.mesh = PrimitiveMesh::Sphere;
        crown.world = Mat4::TRS(at + Vec3{0, 1.8f, 0}, Quat::Identity(), {1.7f, 1.5f, 1.7f});
        crown.material.color = Rgb(52, 112, 64);
        crown.material.offsets.push_back({"_MaskTexture", {0, 0.3f * t - 1}});
        f.meshes.push_back(crown);
        for (int b = 0; b < 5; ++b)
            Add(f, PrimitiveMesh::Sphere, at + Vec3{std::sin(b * 1.3f) * 0.8f, 1.6f, std::cos(b * 1.3f) * 0.8f},
                {0.22f, 0.28f, 0.22f}, Rgb(214, 52, 48));
    }
    // Stations, counters, walls, tables with chairs.
    for (int i = 0; i < 40; ++i)
        Add(f, PrimitiveMesh::Cube, {float(i % 8) * 3 - 12, 0.6f, float(i / 8) * 5}, {1.2f, 1.2f, 1.0f},
            Rgb(170 + i % 3 * 20, 110, 72));
    for (int i = 0; i < 30; ++i)
        Add(f, PrimitiveMesh::Cylinder, {float(i % 6) * 3 - 8, 0.4f, float(i / 6) * 4 + 1}, {0.8f, 0.4f, 0.8f},
            Rgb(236, 226, 210));
    for (int i = 0; i < 20; ++i)
        Add(f, PrimitiveMesh::Cone, {float(i % 5) * 4 - 8, 1.5f, float(i / 5) * 5 + 2}, {0.6f, 0.5f, 0.6f},
            Rgb(196, 112, 62));
    // People: player, eight workers, a dozen customers, each a body and a head.
    for (int i = 0; i < 21; ++i) {
        Vec3 at{float(i % 7) * 2.5f - 7, 0, float(i / 7) * 5 + 1};
        Add(f, PrimitiveMesh::Capsule, at + Vec3{0, 0.75f, 0}, {0.7f, 0.75f, 0.7f}, Rgb(50 + i * 8, 120, 220 - i * 6));
        Add(f, PrimitiveMesh::Sphere, at + Vec3{0, 1.75f, 0}, {0.55f, 0.55f, 0.55f}, Rgb(240, 200, 170));
    }
    // A hundred items: beans, cups with a fill, notes.
    for (int i = 0; i < 100; ++i) {
        Vec3 at{float(i % 10) * 0.6f - 3, 0.1f + float(i / 10 % 5) * 0.2f, float(i / 50) * 6 + 3};
        if (i % 3 == 0) {
            Add(f, PrimitiveMesh::Sphere, at, {0.26f, 0.2f, 0.3f}, Rgb(128, 74, 40));
        } else if (i % 3 == 1) {
            MeshDraw cup;
            cup.mesh = PrimitiveMesh::Cylinder;
            cup.world = Mat4::TRS(at, Quat::Identity(), {0.3f, 0.2f, 0.3f});
            cup.material.emission = Rgb(120, 66, 34);
            cup.material.offsets.push_back({"_EmissionTex", {0, -0.2f}});
            f.meshes.push_back(cup);
        } else {
            Add(f, PrimitiveMesh::Cube, at, {0.9f, 0.06f, 0.45f}, Rgb(98, 176, 90));
        }
    }
    // Effects: two bursts, a trail, a marker, price labels.
    for (int s = 0; s < 2; ++s) {
        ParticleSystemDraw p;
        p.additive = s == 1;
        for (int i = 0; i < 30; ++i) p.particles.push_back({{float(i) * 0.1f, 2, 5.0f + s}, 0.3f, Color::White(), 0});
        f.particles.push_back(p);
    }
    LineDraw trail;
    for (int i = 0; i < 12; ++i) trail.points.push_back({float(i) * 0.2f, 1, 2});
    f.lines.push_back(trail);
    WorldSpriteDraw marker;
    marker.world = Mat4::TRS({2, 0.02f, 6}, Quat::Euler(90, 0, 0), Vec3::One());
    marker.size = {2, 2};
    f.sprites.push_back(marker);
    for (int i = 0; i < 6; ++i) {
        WorldTextDraw label;
        label.text = "$" + std::to_string(20 * (i + 1));
        label.position = {float(i) * 2 - 5, 2.5f, float(i) * 2};
        f.labels.push_back(label);
    }
    // HUD: 30 quads (panels, icons, buttons, rings) and 10 texts.
    for (int i = 0; i < 30; ++i) {
        UiQuad q;
        q.rect = {float(i % 6) * 85 + 10, float(i / 6) * 70 + 500, 70, 56};
        q.sprite = i % 3 == 0 ? "rounded_rect" : i % 3 == 1 ? "icon_cup" : "ring";
        q.sliced = i % 3 == 0;
        if (i % 3 == 2) {
            q.fill = FillMethod::Radial360;
            q.fillAmount = 0.6f;
        }
        f.ui.push_back(q);
    }
    for (int i = 0; i < 10; ++i) {
        UiText t;
        t.text = i == 0 ? "1,250" : "Upgrade level " + std::to_string(i);
        t.rect = {20, float(i) * 40 + 60, 500, 36};
        t.fontSize = 28;
        t.outline = i % 2 == 0;
        f.ui.push_back(t);
    }
    return f;
}

void BM_PlanFrame(benchmark::State& state) {
    RenderFrame frame = LevelSizedFrame();
    FramePlanner planner;
    FramePlan plan;
    for (auto _ : state) {
        planner.Build(frame, plan);
        benchmark::DoNotOptimize(plan.instances.data());
    }
    state.counters["meshDraws"] = planner.Stats().meshDraws;
    state.counters["drawCalls"] = planner.Stats().drawCalls;
    state.counters["shadows"] = planner.Stats().shadows;
}
BENCHMARK(BM_PlanFrame)->Unit(benchmark::kMillisecond);

// Shadow placement as crates pile up: N crates in stacks of four on a floor of tiles, each
// casting a blob onto the crate or tile below it. Planning should grow with N, not N^2.
void BM_PlanCrates(benchmark::State& state) {
    const int crates = int(state.range(0));
    RenderFrame f;
    f.camera.position = {0, 20, -14};
    f.camera.rotation = Quat::Euler(50, 0, 0);
    for (int i = 0; i < 16; ++i) {
        MeshDraw tile;
        tile.world = Mat4::TRS({float(i % 4) * 10 - 15, -0.1f, float(i / 4) * 10 - 15}, Quat::Identity(), {10, 0.2f, 10});
        tile.castsShadow = false;
        f.meshes.push_back(tile);
    }
    const int stacks = (crates + 3) / 4;
    const int side = int(std::ceil(std::sqrt(double(stacks))));
    for (int c = 0; c < crates; ++c) {
        int stack = c / 4, level = c % 4;
        Vec3 at{float(stack % side) * 1.5f - 18, 0.4f + float(level) * 0.8f, float(stack / side) * 1.5f - 18};
        Add(f, PrimitiveMesh::Cube, at, {0.8f, 0.8f, 0.8f}, Rgb(170, 120, 70));
    }
    FramePlanner planner;
    FramePlan plan;
    for (auto _ : state) {
        planner.Build(f, plan);
        benchmark::DoNotOptimize(plan.shadows.data());
    }
    state.counters["shadows"] = planner.Stats().shadows;
}
BENCHMARK(BM_PlanCrates)->Arg(100)->Arg(400)->Arg(1600)->Unit(benchmark::kMicrosecond);

// A hidden offscreen 540x960 window with the game's context settings (GL 3.3 core) and a
// renderer on it; one per multisample count, kept for every run.
struct GlSetup {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    std::unique_ptr<GlRenderer> renderer;
    std::string error;
    explicit GlSetup(int samples) {
        if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            error = SDL_GetError();
            return;
        }
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
        window = SDL_CreateWindow("bench", 0, 0, 540, 960, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (window) context = SDL_GL_CreateContext(window);
        if (!context) {
            error = SDL_GetError();
            return;
        }
        SDL_GL_SetSwapInterval(0);
        renderer = GlRenderer::Create(error);
    }
};

// Arg: multisample count. 0 is what the game's window picks on llvmpipe; 4 is its choice on
// a GPU, shown here for what it would cost in software.
void BM_DrawFrame(benchmark::State& state) {
    const int samples = int(state.range(0));
    static std::map<int, std::unique_ptr<GlSetup>> setups;
    auto& gl = setups[samples];
    if (!gl) gl = std::make_unique<GlSetup>(samples);
    if (!gl->renderer) {
        state.SkipWithError(gl->error.c_str());
        return;
    }
    SDL_GL_MakeCurrent(gl->window, gl->context);
    RenderFrame frame = LevelSizedFrame();
    for (auto _ : state) {
        gl->renderer->Draw(frame);
        GlRenderer::Finish();
        SDL_GL_SwapWindow(gl->window);
    }
    state.counters["meshDraws"] = gl->renderer->Stats().meshDraws;
    state.counters["drawCalls"] = gl->renderer->DrawCallCount();
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DrawFrame)->Arg(0)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
