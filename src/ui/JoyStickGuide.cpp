/*
 * Tracks a pointer drag in screen pixels and places two pads from it. Mouse_Down resets the start,
 * last and current points together, each Mouse_Hold advances them and derives the step and the
 * total, and both then reposition the pads. MouseMove_Length converts the total on request.
 */
#include "ui/JoyStickGuide.h"

#include "platform/data/Reflection.h"
#include "platform/input/Input.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

REGISTER_COMPONENT(JoyStickGuide)
void JoyStickGuide::Reflect(TypeBuilder<JoyStickGuide>& t) {
    t.Field("mousePos_ratio", &JoyStickGuide::mousePos_ratio)
        .Field("mousePad_start", &JoyStickGuide::mousePad_start)
        .Field("mousePad_current", &JoyStickGuide::mousePad_current);
    t.Method("Mouse_Down", &JoyStickGuide::Mouse_Down)
        .Method("Mouse_Hold", &JoyStickGuide::Mouse_Hold)
        .Method("Mouse_Up", &JoyStickGuide::Mouse_Up);
}

void JoyStickGuide::Mouse_Down() {
    mousePos_start = mousePos_last = mousePos_current = Vec3(Input::MousePosition(), 0);
    PlacePads();
}

void JoyStickGuide::Mouse_Hold() {
    // The old current point must be saved before it is overwritten, or the step below would come
    // out as zero.
    mousePos_last = mousePos_current;
    mousePos_current = Vec3(Input::MousePosition(), 0);
    mousePos_distance = mousePos_current - mousePos_last;
    mousePos_Length = mousePos_current - mousePos_start;
    PlacePads();
}

// Releasing leaves the pads and the measured drag as they were.
void JoyStickGuide::Mouse_Up() {}

Vec3 JoyStickGuide::MouseMove_Length() const {
    // With ratio 3 and a 1080 pixel wide screen, a drag of (540, 270) gives (1.5, 0, 0.75).
    const float width = float(Input::ScreenWidth());
    return {mousePos_ratio * mousePos_Length.x / width, 0, mousePos_ratio * mousePos_Length.y / width};
}

namespace {
// Where local positions are measured from: the parent widget's pivot, or the middle of the
// screen for a node straight on the canvas (a canvas's own pivot sits there).
Vec2 ParentPivot(const RectTransform& pad) {
    const Transform* parent = pad.transform()->Parent();
    const auto* rect = parent ? parent->gameObject()->GetComponent<RectTransform>() : nullptr;
    if (rect && !rect->GetComponent<Canvas>()) return rect->ScreenPosition();
    return Canvas::ScreenSize() * 0.5f;
}
}  // namespace

void JoyStickGuide::PlacePad(RectTransform* pad, Vec3 screenPoint) {
    if (!pad) return;
    // Integer division drops the half pixel: a width of 1081 gives 540.
    const Vec2 half{float(Input::ScreenWidth() / 2), float(Input::ScreenHeight() / 2)};
    pad->SetScreenPosition(ParentPivot(*pad) + (screenPoint.XY() - half));
}

void JoyStickGuide::PlacePads() {
    PlacePad(mousePad_start.Get(), mousePos_start);
    PlacePad(mousePad_current.Get(), mousePos_current);
}
