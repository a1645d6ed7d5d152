/*
 * Keeps a tint fade as two end colours, a start time and a duration, and works out the present
 * tint whenever it is asked for, so nothing has to be updated per frame.
 */
#include "platform/ui/Graphic.h"

#include <algorithm>

#include "platform/core/Time.h"

REGISTER_COMPONENT(Graphic)

void Graphic::Reflect(TypeBuilder<Graphic>& t) {
    t.Field("color", &Graphic::color).Field("raycastTarget", &Graphic::raycastTarget);
}

void Graphic::CrossFadeTint(Color target, float seconds) {
    // Must come before the fields below are overwritten: a fade begun during another then starts
    // from the tint now showing, without a jump.
    tintFrom_ = CurrentTint();
    tintTo_ = target;
    tintStart_ = Time::GameTimeExact();
    tintDuration_ = std::max(0.0f, seconds);
}

Color Graphic::CurrentTint() const {
    // Also keeps the division below from a zero duration.
    if (tintDuration_ <= 0) return tintTo_;
    float t = float((Time::GameTimeExact() - tintStart_) / double(tintDuration_));
    return Color::Lerp(tintFrom_, tintTo_, t);
}

Color Graphic::DrawColor() const { return color * CurrentTint(); }

bool Graphic::HitsLocalPoint(const RectTransform::Placement& at, Vec2 local) const {
    return at.rect.Contains(local);
}

Rect Graphic::ScreenRect(const Affine2D& map, const Rect& local, float& rotationDegrees) {
    Vec2 centre = map.Apply(local.Center());
    Vec2 s = map.AxisScale();
    Vec2 size{local.width * s.x, local.height * s.y};
    // An upright map gives exactly zero, with no rounding from the angle calculation.
    rotationDegrees = map.b == 0 && map.a >= 0 ? 0.0f : map.Angle();
    return {centre.x - size.x * 0.5f, centre.y - size.y * 0.5f, size.x, size.y};
}
