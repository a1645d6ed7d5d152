/*
 * Keeps the address of the latest frame and plans it at the first query, so further queries reuse
 * that plan; text widths and sprite lookups need no frame at all.
 */
#include "platform/render/NullRenderer.h"

void NullRenderer::Draw(const RenderFrame& frame) { pending_ = &frame; }

const FramePlanner& NullRenderer::Planned() const {
    if (pending_) {
        planner_.Build(*pending_, plan_);
        pending_ = nullptr;
    }
    return planner_;
}

bool NullRenderer::ReadPixels(RenderImage& out) {
    out = RenderImage();
    return false;
}

float NullRenderer::MeasureText(std::string_view text, float fontSize) const {
    return planner_.Font().MeasureWidth(text, fontSize);
}

const SpriteInfo* NullRenderer::FindSprite(std::string_view name) const { return planner_.Sprites().Find(name); }
