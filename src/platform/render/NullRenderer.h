#pragma once
// The headless renderer: draws nothing and so, by default, plans nothing either. Whoever
// asks for counts or the plan of the last frame (a test, the window's report) gets them
// planned then, exactly as the GL backend would have planned that frame.
#include "platform/render/FramePlan.h"
#include "platform/render/FramePlanner.h"
#include "platform/render/IRenderer.h"

class NullRenderer : public IRenderer {
public:
    /// Remembers `frame`, which must stay as it is until the counts or the plan are read
    /// (the render service's own frame does, until its next frame).
    void Draw(const RenderFrame& frame) override;
    void Draw(RenderFrame&&) = delete;  // a temporary would be gone before it is planned
    bool ReadPixels(RenderImage& out) override;
    int DrawCallCount() const override { return Planned().Stats().drawCalls; }
    RenderStats Stats() const override { return Planned().Stats(); }
    float MeasureText(std::string_view text, float fontSize) const override;
    const SpriteInfo* FindSprite(std::string_view name) const override;

    /// The plan of the last frame, for tests that look at what would be drawn.
    const FramePlan& LastPlan() const {
        Planned();
        return plan_;
    }

private:
    const FramePlanner& Planned() const;

    mutable FramePlanner planner_;
    mutable FramePlan plan_;
    mutable const RenderFrame* pending_ = nullptr;  ///< drawn but not planned yet
};
