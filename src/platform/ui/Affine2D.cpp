/*
 * Builds, combines and inverts the 2D maps that place widgets; in a product the right-hand map
 * applies first.
 */
#include "platform/ui/Affine2D.h"

#include <cmath>

Affine2D Affine2D::Rotate(float degrees) {
    float r = degrees * Mathf::Deg2Rad;
    float cs = std::cos(r), sn = std::sin(r);
    return {cs, sn, -sn, cs, 0, 0};
}

Affine2D Affine2D::TRS(Vec2 position, float degrees, Vec2 scale) {
    Affine2D m = degrees != 0 ? Rotate(degrees) * Scale(scale) : Scale(scale);
    // Turn and scale have no translation of their own, so setting it directly equals multiplying
    // by Translate(position) on the left.
    m.tx = position.x;
    m.ty = position.y;
    return m;
}

Affine2D Affine2D::operator*(const Affine2D& o) const {
    return {a * o.a + c * o.b,       b * o.a + d * o.b,       a * o.c + c * o.d,
            b * o.c + d * o.d,       a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
}

bool Affine2D::Inverse(Affine2D& out) const {
    float det = Determinant();
    if (!std::isfinite(det) || std::fabs(det) < 1e-12f) return false;
    float inv = 1.0f / det;
    Affine2D r;
    r.a = d * inv;
    r.b = -b * inv;
    r.c = -c * inv;
    r.d = a * inv;
    // Uses the inverted axes just computed: for scale 2 and tx 10, r.a is 0.5 and r.tx is -5.
    r.tx = -(r.a * tx + r.c * ty);
    r.ty = -(r.b * tx + r.d * ty);
    out = r;
    return true;
}

Vec2 Affine2D::AxisScale() const { return {std::sqrt(a * a + b * b), std::sqrt(c * c + d * d)}; }

float Affine2D::Angle() const { return std::atan2(b, a) * Mathf::Rad2Deg; }
