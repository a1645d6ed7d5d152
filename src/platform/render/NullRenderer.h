#pragma once
// The headless renderer: plans every frame exactly like the GL backend (so draw-call and
// item counts match) but draws nothing.
#include "platform/render/FramePlan.h"
#include "platform/render/FramePlanner.h"
#include "platform/render/IRenderer.h"

class NullRenderer : public IRenderer {
public:
    void Draw(const RenderFrame& frame) override;
    bool ReadPixels(RenderImage& out) override;
    int DrawCallCount() const override { return planner_.Stats().drawCalls; }
    RenderStats Stats() const override { return planner_.Stats(); }
    float MeasureText(std::string_view text, float fontSize) const override;
    const SpriteInfo* FindSprite(std::string_view name) const override;

    /// The plan of the last frame, for tests that look at what would be drawn.
    const FramePlan& LastPlan() const { return plan_; }

private:
    FramePlanner planner_;
    FramePlan plan_;
};
