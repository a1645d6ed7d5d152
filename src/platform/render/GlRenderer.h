#pragma once
// The OpenGL backend: OpenGL 3.3 core, using only what OpenGL ES 3.0 also has, so the same
// code runs on phones. This header shows no GL types; GlRenderer.cpp is the only file that
// includes GL.
#include <memory>
#include <string>

#include "platform/render/FramePlan.h"
#include "platform/render/FramePlanner.h"
#include "platform/render/IRenderer.h"

class GlRenderer : public IRenderer {
public:
    /// Needs a current OpenGL 3.3 core or OpenGL ES 3.0 context (SdlWindow makes one).
    /// Returns nullptr and says why in `error` when the context cannot run the renderer.
    static std::unique_ptr<GlRenderer> Create(std::string& error);
    ~GlRenderer() override;
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    void Draw(const RenderFrame& frame) override;
    bool ReadPixels(RenderImage& out) override;
    int DrawCallCount() const override { return drawCalls_; }
    RenderStats Stats() const override;
    float MeasureText(std::string_view text, float fontSize) const override;
    const SpriteInfo* FindSprite(std::string_view name) const override;

    /// The plan of the last frame.
    const FramePlan& LastPlan() const { return plan_; }

    /// Reads the current context's back buffer (call before swapping), rows top to bottom,
    /// alpha forced opaque. False when the size is empty or GL reports an error.
    static bool ReadBackBuffer(int width, int height, RenderImage& out);
    /// Waits until the GPU (llvmpipe: its rasteriser threads) has finished every command,
    /// so a measurement covers the whole frame.
    static void Finish();
    /// Marks the end of the commands given so far and returns the mark; WaitFor(mark) then
    /// waits until the GPU is past it and lets the mark go. With one frame's mark waited
    /// for before the next is shown, at most two frames are ever queued.
    static void* MarkFrame();
    static void WaitFor(void* mark);
    /// True when the current context rasterises on the CPU (Mesa llvmpipe or softpipe),
    /// where multisampling roughly doubles the cost of a frame.
    static bool IsSoftwareRasterizer();

private:
    GlRenderer();
    bool Init(std::string& error);

    struct Gl;
    std::unique_ptr<Gl> gl_;
    FramePlanner planner_;
    FramePlan plan_;
    int drawCalls_ = 0;
};
