#pragma once
// Base of the widgets that draw (Image, Text): a colour, whether the pointer can hit it, and
// a tint that a Button (or code) fades over the colour without touching it.
//
// A graphic draws in its object's RectTransform (the parent's rectangle when the object has
// none) while the component is enabled and the object active.
#include <vector>

#include "platform/core/Component.h"
#include "platform/data/Reflection.h"
#include "platform/render/RenderFrame.h"
#include "platform/ui/RectTransform.h"

class Graphic : public Component {
    COFFEE_COMPONENT(Graphic, Component)

    Color color = Color::White();
    /// Hit by the pointer (and so blocks what lies behind it), even when fully see-through:
    /// an invisible image is how a touch surface is made.
    bool raycastTarget = true;

    /// Fades the tint to `target` over `seconds` of game time (0: at once). The drawn colour
    /// is color * tint.
    void CrossFadeTint(Color target, float seconds);
    /// The tint now, part way through a fade.
    Color CurrentTint() const;
    /// color * CurrentTint().
    Color DrawColor() const;

    /// Appends what this graphic draws at `at` to `out` (nothing when it is invisible).
    virtual void AppendDraws(const RectTransform::Placement& at, UiDrawList& out) const = 0;
    /// Whether a point of the widget's own space (canvas units, origin at the pivot) hits it.
    virtual bool HitsLocalPoint(const RectTransform::Placement& at, Vec2 local) const;

protected:
    // The screen rectangle (and its turn) that `local` of own space covers under `map`.
    static Rect ScreenRect(const Affine2D& map, const Rect& local, float& rotationDegrees);

private:
    Color tintFrom_ = Color::White();
    Color tintTo_ = Color::White();
    double tintStart_ = 0;     ///< Time::GameTimeExact() when the fade began
    float tintDuration_ = 0;   ///< seconds
};
