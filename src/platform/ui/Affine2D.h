#pragma once
// A 2D affine map (scale, turn, move) from a widget's own rectangle space to the screen.
// Widgets nest, and a parent's scale or turn carries its children along, so each widget's
// placement is its parent's map times its own.
#include "platform/core/Math.h"

struct Affine2D {
    // | a c tx |
    // | b d ty |  columns: the images of the x axis (a, b) and the y axis (c, d)
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static Affine2D Translate(Vec2 t) { return {1, 0, 0, 1, t.x, t.y}; }
    static Affine2D Scale(Vec2 s) { return {s.x, 0, 0, s.y, 0, 0}; }
    static Affine2D Rotate(float degreesCounterClockwise);
    /// Move to `position`, then turn and scale about that point (the widget's pivot).
    static Affine2D TRS(Vec2 position, float degreesCounterClockwise, Vec2 scale);

    Affine2D operator*(const Affine2D& o) const;
    Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Vec2 ApplyVector(Vec2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
    float Determinant() const { return a * d - b * c; }
    /// False (and `out` untouched) when the map squashes everything onto a line or a point,
    /// as a widget scaled to zero does.
    bool Inverse(Affine2D& out) const;

    /// Length of the image of the local x axis and y axis: the scale the map applies.
    Vec2 AxisScale() const;
    /// Direction of the local x axis on screen, degrees counter-clockwise.
    float Angle() const;
};
