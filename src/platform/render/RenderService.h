#pragma once
// Turns the world's render components into one RenderFrame per frame and hands it to the
// renderer. Created on demand (the first render component enabled, the first contributor,
// or the first call below), so it runs in the game, in headless runs (on the null
// renderer, whose counts tests read) and in tests that only step FrameLoop::Frame.
//
// One frame, in the Render phase (after LateUpdate):
//   1. the frame is cleared and sized from Input::ScreenWidth/Height;
//   2. camera (Camera::Main(), else the first enabled camera), light, meshes, particles
//      (simulated here, by the frame time), trails (sampled here), lines, ground sprites
//      and labels are filled from the enabled components of active objects;
//   3. every contributor adds what it draws (the widget layer adds frame.ui), in the order
//      they were added;
//   4. Renderer().Draw(frame).
#include <memory>
#include <random>
#include <vector>

#include "platform/core/World.h"
#include "platform/render/IRenderer.h"
#include "platform/render/RenderFrame.h"

class Camera;
class Light;
class LineRenderer;
class MeshRenderer;
class ParticleEffect;
class SpriteRenderer;
class TextLabel3D;
class TrailEffect;

class IRenderContributor {
public:
    virtual ~IRenderContributor() = default;
    virtual void Contribute(RenderFrame& frame) = 0;
};

class RenderService final : public EngineService {
public:
    // ---- the contribution contract ----
    /// Called every frame after the scene is gathered, in the order added. Adding one twice
    /// has no effect; one removed while the others contribute is not called again.
    static void AddContributor(IRenderContributor* c);
    static void RemoveContributor(IRenderContributor* c);
    /// The NullRenderer until a window sets one.
    static IRenderer& Renderer();
    /// Replaces the renderer (null: back to a NullRenderer). The window resets it before
    /// its GL context goes away.
    static void SetRenderer(std::unique_ptr<IRenderer> r);
    /// The frame drawn last (valid until the next frame), for tests and the HUD's measurements.
    static const RenderFrame& LastFrame();

    /// The service, made (and added to the world's services) on first use.
    static RenderService& Get();
    /// The service if it exists.
    static RenderService* Find();

    /// Steps 1-2 of a frame into `frame`, simulating effects by `dt` seconds.
    void Gather(RenderFrame& frame, float dt);
    void Render() override;

    /// The main camera: the first enabled camera tagged "MainCamera", else null.
    Camera* MainCamera() const;
    /// Enabled render components in the world, by kind.
    int MeshCount() const { return int(meshes_.size()); }
    int ParticleEffectCount() const { return int(particles_.size()); }

    // ---- called by the components (OnEnable / OnDisable / OnDestroy) ----
    void Add(MeshRenderer& c);
    void Remove(MeshRenderer& c);
    void Add(ParticleEffect& c);
    void Remove(ParticleEffect& c);
    void Add(TrailEffect& c);
    void Remove(TrailEffect& c);
    void Add(LineRenderer& c);
    void Remove(LineRenderer& c);
    void Add(SpriteRenderer& c);
    void Remove(SpriteRenderer& c);
    void Add(TextLabel3D& c);
    void Remove(TextLabel3D& c);
    void Add(Light& c);
    void Remove(Light& c);
    void Add(Camera& c);
    void Remove(Camera& c);

    /// Uniform in [0, 1]: the effects' own random numbers, so tuning an effect never shifts
    /// the game's random sequence (customer choices, spawn times).
    float EffectRandom();

private:
    RenderService();
    void GatherCamera(RenderFrame& frame);
    void GatherLight(RenderFrame& frame);
    void GatherMeshes(RenderFrame& frame);
    void GatherEffects(RenderFrame& frame, float dt);
    void GatherLinesAndSprites(RenderFrame& frame);

    std::unique_ptr<IRenderer> renderer_;
    RenderFrame frame_;
    std::vector<IRenderContributor*> contributors_;
    std::vector<IRenderContributor*> calling_;  ///< snapshot walked during a frame

    // Enabled components. Order only matters for cameras and lights, which keep the order
    // they were enabled in; the rest are swap-removed through their serviceSlot_.
    std::vector<MeshRenderer*> meshes_;
    std::vector<ParticleEffect*> particles_;
    std::vector<TrailEffect*> trails_;
    std::vector<LineRenderer*> lines_;
    std::vector<SpriteRenderer*> sprites_;
    std::vector<TextLabel3D*> labels_;
    std::vector<Light*> lights_;
    std::vector<Camera*> cameras_;

    std::mt19937 random_{20240611u};
};
