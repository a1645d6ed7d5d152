/*
 * Projects a world point to the screen each frame and moves the widget's RectTransform there.
 * Awake caches that transform and settles the target, ScreenPoint does the projection, and
 * LateUpdate applies the result, remembering in hidden_ whether the widget is currently scaled
 * away.
 */
#include "ui/FloatingPanel.h"

#include "platform/core/Log.h"
#include "platform/data/Reflection.h"
#include "platform/render/Camera.h"
#include "platform/ui/RectTransform.h"

REGISTER_COMPONENT(FloatingPanel)
void FloatingPanel::Reflect(TypeBuilder<FloatingPanel>& t) {
    t.Field("Target", &FloatingPanel::Target).Field("Offset", &FloatingPanel::Offset);
    t.Validate([](FloatingPanel& p, ReadContext& ctx) {
        if (!p.GetComponent<RectTransform>())
            ctx.Problem("'" + p.Name() + "' (FloatingPanel): needs a RectTransform on its object, the widget it moves");
    });
}

void FloatingPanel::Awake() {
    rect_ = GetComponent<RectTransform>();
    if (!rect_) Log::Error("'" + gameObject()->Path() + "' (FloatingPanel): no RectTransform to move");
    if (!Target) Target = transform()->Parent();
}

bool FloatingPanel::ScreenPoint(Vec2& out) const {
    Camera* cam = Camera::Main();
    if (!cam || !Target) return false;
    const Vec3 s = cam->WorldToScreenPoint(Target->Position() + Offset);
    // z is the depth in front of the camera, so zero or less has no usable screen position.
    if (s.z <= 0) return false;
    out = {s.x, s.y};
    return true;
}

void FloatingPanel::LateUpdate() {
    RectTransform* rect = rect_.Get();
    if (!rect) return;
    Vec2 at;
    const bool visible = ScreenPoint(at);
    if (visible) rect->SetScreenPosition(at);
    // The scale is the widget's own (a PanelScaler may own it): only a point behind the
    // camera takes it over, and gives it back unchanged.
    if (visible == hidden_) {
        // Reached only when visibility flips, since hidden_ otherwise equals !visible; the scale
        // is left alone on other frames.
        hidden_ = !visible;
        transform()->SetLocalScale(hidden_ ? Vec3::Zero() : Vec3::One());
    }
}
