// CPU cost of turning the world into a frame, for a shop-sized scene: about 400 mesh
// renderers (stations with parts, trees with beans, people, items on shelves), a few
// effects, labels and ground markers.
//   Gather:      the render service reading the components (what this module adds per frame).
//   RenderPhase: the whole Render phase on the null renderer, as a headless run pays.
//   PlannedRenderPhase: the same with the frame's plan read back (batching, shadows,
//                billboards, text), i.e. the CPU work of a windowed frame before GL.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleEffect.h"
#include "platform/render/RenderService.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextLabel3D.h"
#include "platform/render/TrailEffect.h"

namespace {

// Position and scale are local to `parent`; with a null parent the object stands at the root and
// they act as world values. The renderer is returned so a caller can still change its material or
// shadow flag.
MeshRenderer* Mesh(const std::string& name, Transform* parent, Vec3 at, Vec3 scale, PrimitiveMesh mesh, Color c) {
    GameObject* go = GameObject::Create(name, parent);
    go->transform()->SetLocalPosition(at);
    go->transform()->SetLocalScale(scale);
    auto* r = go->AddComponent<MeshRenderer>();
    r->mesh = mesh;
    r->color = c;
    return r;
}

// Built once; the benchmarks only read it.
struct ShopScene {
    // Its address goes to the floor tiles, so it lives in the scene object, which stays in place
    // for the whole run.
    Material wood;
    int meshes = 0;

    ShopScene() {
        Input::SetScreenSize(540, 960);
        wood.SetName("Wood");
        wood.texture = "wood";
        wood.worldMapped = true;
        wood.tiling = {0.5f, 0.5f};

        GameObject* cam = GameObject::Create("Main Camera");
        cam->SetTag("MainCamera");
        // Pitched down 50 degrees from this height, the view axis meets the floor about 18.8 ahead
        // (22.45 / tan 50), near z = 1.
        cam->transform()->SetPosition({0, 22.45f, -17.8f});
        cam->transform()->SetRotation(Quat::Euler(50, 0, 0));
        cam->AddComponent<Camera>();
        GameObject::Create("Sun")->AddComponent<Light>();

        // Eleven floor tiles.
        for (int i = 0; i < 11; ++i) {
            // Three columns at x = -10, 0 and 10, in rows 8 apart. The last row is short: i = 9
            // and 10 give x = -10 and 0 at z = 24.
            auto* tile = Mesh("Tile", nullptr, {float(i % 3 - 1) * 10, -0.1f, float(i / 3) * 8}, {10, 0.2f, 8},
                              PrimitiveMesh::Cube, Color::White());
            // One material for all the tiles, unlike the crowns and cups, which go through
            // material() to carry values of their own.
            tile->SetSharedMaterial(&wood);
            tile->castShadows = false;
        }
        // Seven trees: trunk, crown (own material for its shake) and five beans, under one node.
        for (int t = 0; t < 7; ++t) {
            GameObject* tree = GameObject::Create("Tree");
            // x runs from -10 to -1 while z alternates between 12 and 16, which staggers the trees
            // in two rows.
            tree->transform()->SetPosition({-10.0f + float(t) * 1.5f, 0, 12.0f + float(t % 2) * 4});
            Mesh("Trunk", tree->transform(), {0, 0.6f, 0}, {0.3f, 0.6f, 0.3f}, PrimitiveMesh::Cylinder,
                 Color::FromBytes(120, 84, 56));
            auto* crown = Mesh("Crown", tree->transform(), {0, 1.8f, 0}, {1.7f, 1.5f, 1.7f}, PrimitiveMesh::Sphere,
                               Color::FromBytes(52, 112, 64));
            // Each crown gets a different offset, from -1 for the first tree to 0.8 for the
            // seventh, so their materials differ in value.
            crown->material()->SetTextureOffset("_MaskTexture", {0, 0.3f * float(t) - 1});
            // Beans hang under the crown and inherit its scale: a width of 0.13 becomes 0.13 * 1.7
            // = 0.22, and the ring radius of 0.5 becomes 0.85. Steps of 1.3 radians spread five
            // beans over most of a circle without overlap.
            for (int b = 0; b < 5; ++b)
                Mesh("Bean", crown->transform(), {std::sin(float(b) * 1.3f) * 0.5f, -0.1f, std::cos(float(b) * 1.3f) * 0.5f},
                     {0.13f, 0.19f, 0.13f}, PrimitiveMesh::Sphere, Color::FromBytes(214, 52, 48));
        }
        // Forty stations of three parts each, and thirty tables.
        for (int i = 0; i < 40; ++i) {
            GameObject* station = GameObject::Create("Station");
            // Eight to a row: i = 39 gives column 7 and row 4, so x = 9 and z = 20.
            station->transform()->SetPosition({float(i % 8) * 3 - 12, 0, float(i / 8) * 5});
            Mesh("Body", station->transform(), {0, 0.6f, 0}, {1.2f, 1.2f, 1.0f}, PrimitiveMesh::Cube,
                 Color::FromBytes(170, 110, 72));
            Mesh("Top", station->transform(), {0, 1.25f, 0}, {1.3f, 0.1f, 1.1f}, PrimitiveMesh::Cube,
                 Color::FromBytes(236, 226, 210));
            Mesh("Lamp", station->transform(), {0, 1.5f, 0}, {0.3f, 0.3f, 0.3f}, PrimitiveMesh::Cone,
                 Color::FromBytes(196, 112, 62));
        }
        for (int i = 0; i < 30; ++i)
            Mesh("Table", nullptr, {float(i % 6) * 3 - 8, 0.4f, float(i / 6) * 4 + 1}, {0.8f, 0.4f, 0.8f},
                 PrimitiveMesh::Cylinder, Color::FromBytes(236, 226, 210));
        // Twenty-one people, body and head.
        for (int i = 0; i < 21; ++i) {
            GameObject* person = GameObject::Create("Person");
            person->transform()->SetPosition({float(i % 7) * 2.5f - 7, 0, float(i / 7) * 5 + 1});
            Mesh("Body", person->transform(), {0, 0.75f, 0}, {0.7f, 0.75f, 0.7f}, PrimitiveMesh::Capsule,
                 Color::FromBytes(50, 120, 220));
            Mesh("Head", person->transform(), {0, 1.75f, 0}, {0.55f, 0.55f, 0.55f}, PrimitiveMesh::Sphere,
                 Color::FromBytes(240, 200, 170));
        }
        // A hundred and fifty items on fifteen shelves; cups show a fill level.
        for (int s = 0; s < 15; ++s) {
            GameObject* shelf = GameObject::Create("Shelf");
            shelf->transform()->SetPosition({float(s % 5) * 2.5f - 5, 0.1f, float(s / 5) * 6 + 3});
            // Two columns of five levels: i = 7 lands at x = 0.4, y = 0.75. Odd items are the
            // cylinders, and only those get an offset below.
            for (int i = 0; i < 10; ++i) {
                auto* item = Mesh("Item", shelf->transform(), {float(i % 2) * 0.4f, float(i / 2) * 0.25f, 0},
                                  {0.3f, 0.2f, 0.3f}, i % 2 ? PrimitiveMesh::Cylinder : PrimitiveMesh::Sphere,
                                  Color::FromBytes(128, 74, 40));
                if (i % 2) item->material()->SetTextureOffset("_EmissionTex", {0, -0.2f});
            }
        }
        // The loops above make 11 + 49 + 120 + 30 + 42 + 150 = 402 mesh renderers. The count is
        // stored once, so meshes added later would not show in the counters.
        meshes = RenderService::Get().MeshCount();

        for (int i = 0; i < 2; ++i) {
            GameObject* fx = GameObject::Create("Steam");
            fx->transform()->SetPosition({float(i) * 4, 1.5f, 5});
            auto* e = fx->AddComponent<ParticleEffect>();
            // Looping keeps the steam emitting however many iterations the benchmark runs.
            e->looping = true;
            e->emissionRate = 20;
        }
        GameObject::Create("Thrown")->AddComponent<TrailEffect>();
        for (int i = 0; i < 6; ++i) {
            GameObject* area = GameObject::Create("CashArea");
            // Slightly above the floor, so the marker, laid flat by the turn below, does not fight
            // the tiles for depth.
            area->transform()->SetPosition({float(i) * 2 - 5, 0.02f, float(i) * 2});
            area->transform()->SetRotation(Quat::Euler(90, 0, 0));
            area->AddComponent<SpriteRenderer>()->sliced = true;
            // As a child with no transform of its own set, the label takes the marker's place and
            // tilt. Prices run from $20 to $120.
            GameObject* price = GameObject::Create("Price", area->transform());
            price->AddComponent<TextLabel3D>()->text = "$" + std::to_string(20 * (i + 1));
        }
    }
};

// The scene is built on the first call and never again, so a benchmark that cleared the world
// would leave the later ones nothing to draw.
ShopScene& Scene() {
    static ShopScene scene;
    return scene;
}

void BM_Gather(benchmark::State& state) {
    // Fetched before the loop, so building the scene is not timed.
    ShopScene& scene = Scene();
    // Kept outside the loop so that its vectors can reuse their storage from one gather to the
    // next.
    RenderFrame frame;
    for (auto _ : state) {
        // The step is fixed, whatever wall time an iteration takes.
        RenderService::Get().Gather(frame, 1.0f / 60.0f);
        benchmark::DoNotOptimize(frame.meshes.data());
    }
    state.counters["meshes"] = scene.meshes;
    // Covers only the first particle entry of the last gathered frame; the check avoids indexing
    // an empty vector.
    state.counters["particles"] = double(frame.particles.empty() ? 0 : frame.particles[0].particles.size());
}
BENCHMARK(BM_Gather)->Unit(benchmark::kMicrosecond);

void BM_RenderPhase(benchmark::State& state) {
    ShopScene& scene = Scene();
    // Only the render phase runs here, without the rest of the frame loop.
    for (auto _ : state) World::ServicesRender();
    state.counters["meshes"] = scene.meshes;
    // Read after the loop, so these describe the renderer's state after the last iteration, not an
    // average.
    state.counters["drawCalls"] = RenderService::Renderer().DrawCallCount();
    state.counters["shadows"] = RenderService::Renderer().Stats().shadows;
}
BENCHMARK(BM_RenderPhase)->Unit(benchmark::kMicrosecond);

void BM_PlannedRenderPhase(benchmark::State& state) {
    ShopScene& scene = Scene();
    for (auto _ : state) {
        World::ServicesRender();
        // Reading the stats inside the timed loop is the sole difference from BM_RenderPhase,
        // which reads them once afterwards; without this line both would time the same work.
        benchmark::DoNotOptimize(RenderService::Renderer().Stats().shadows);
    }
    state.counters["meshes"] = scene.meshes;
    state.counters["shadows"] = RenderService::Renderer().Stats().shadows;
}
BENCHMARK(BM_PlannedRenderPhase)->Unit(benchmark::kMicrosecond);

}  // namespace
