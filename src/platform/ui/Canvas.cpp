/*
 * Works out how many screen pixels one canvas unit covers and hands the layout its root rectangle.
 * Size and RootPlacement both read the current screen and pass it through ScaleFor, so they agree
 * within a frame. Enabling registers the canvas with the UiService, and disabling or destroying
 * takes it out again.
 */
#include "platform/ui/Canvas.h"

#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/input/Input.h"
#include "platform/ui/UiService.h"

REGISTER_COMPONENT(Canvas)

void Canvas::Reflect(TypeBuilder<Canvas>& t) {
    t.Field("scaleMode", &Canvas::scaleMode)
        .Field("referenceResolution", &Canvas::referenceResolution)
        .Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
        .Field("scaleFactor", &Canvas::scaleFactor)
        .Field("sortingOrder", &Canvas::sortingOrder);
    t.Validate([](Canvas& c, ReadContext& ctx) {
        // Each check is written as a negated "good" test so that a NaN, which fails every
        // comparison, is reported too.
        if (!(c.referenceResolution.x > 0 && c.referenceResolution.y > 0))
            ctx.Problem("Canvas referenceResolution must be positive, got [" +
                        std::to_string(c.referenceResolution.x) + ", " +
                        std::to_string(c.referenceResolution.y) + "]");
        if (!(c.matchWidthOrHeight >= 0 && c.matchWidthOrHeight <= 1))
            ctx.Problem("Canvas matchWidthOrHeight must be within 0..1, got " +
                        std::to_string(c.matchWidthOrHeight));
        if (!(c.scaleFactor > 0))
            ctx.Problem("Canvas scaleFactor must be positive, got " + std::to_string(c.scaleFactor));
    });
}

float Canvas::ScaleFor(Vec2 screen) const {
    if (scaleMode == CanvasScaleMode::ConstantPixelSize) return scaleFactor > 0 ? scaleFactor : 1.0f;
    // Values code wrote out of range fall back to one unit a pixel rather than a broken HUD.
    if (!(referenceResolution.x > 0 && referenceResolution.y > 0 && screen.x > 0 && screen.y > 0))
        return 1.0f;
    // With a match of 0.5, a 540x1920 screen against 1080x1920 gives w = -1 and h = 0, so the
    // scale is 2^-0.5, about 0.71. Matches of 0 and 1 give the plain width and height ratios.
    float w = std::log2(screen.x / referenceResolution.x);
    float h = std::log2(screen.y / referenceResolution.y);
    return std::exp2(Mathf::LerpUnclamped(w, h, Mathf::Clamp01(matchWidthOrHeight)));
}

Vec2 Canvas::Size() const {
    Vec2 screen = ScreenSize();
    return screen / ScaleFor(screen);
}

RectTransform::Placement Canvas::RootPlacement() const {
    Vec2 screen = ScreenSize();
    float s = ScaleFor(screen);
    // Dividing the rectangle by s and scaling by s cancel out, so it covers the screen exactly:
    // 540x960 at s = 0.5 gives 1080x1920 units.
    return {Affine2D::Scale({s, s}), Rect{0, 0, screen.x / s, screen.y / s}};
}

bool Canvas::IsRootCanvas() const {
    for (GameObject* p = gameObject()->ParentObject(); p; p = p->ParentObject())
        if (p->GetComponent<Canvas>()) return false;
    return true;
}

Vec2 Canvas::ScreenSize() { return {float(Input::ScreenWidth()), float(Input::ScreenHeight())}; }

void Canvas::OnEnable() { UiService::Get().Add(*this); }

void Canvas::OnDisable() {
    // Find can give null, and then there is no service to leave.
    if (auto* s = UiService::Find()) s->Remove(*this);
}

void Canvas::OnDestroy() { OnDisable(); }
