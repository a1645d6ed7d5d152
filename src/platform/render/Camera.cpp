/*
 * Converts points between world, viewport and screen space for a perspective camera, and hands its
 * settings to the renderer. Viewport x and y run from 0 to 1 across the view, and z is the depth
 * along the camera's forward axis; the screen variants only scale x and y by the screen size. Both
 * directions use the same half extents and transform, so they must change together to stay
 * inverses.
 */
#include "platform/render/Camera.h"

#include <cmath>

#include "platform/core/Transform.h"
#include "platform/data/Reflection.h"
#include "platform/input/Input.h"
#include "platform/render/RenderService.h"

REGISTER_COMPONENT(Camera)
void Camera::Reflect(TypeBuilder<Camera>& t) {
    t.Field("fieldOfView", &Camera::fieldOfView)
        .Field("nearClip", &Camera::nearClip)
        .Field("farClip", &Camera::farClip)
        .Field("clearColor", &Camera::clearColor);
    t.Validate([](Camera& c, ReadContext& ctx) {
        // Both checks negate the valid range so that NaN, which fails every comparison, is
        // reported too.
        if (!(c.fieldOfView >= 1 && c.fieldOfView <= 179)) ctx.Problem("fieldOfView must be in 1..179 degrees");
        if (!(c.nearClip > 0) || !(c.farClip > c.nearClip)) ctx.Problem("needs 0 < nearClip < farClip");
    });
}

Camera* Camera::Main() {
    RenderService* rs = RenderService::Find();
    return rs ? rs->MainCamera() : nullptr;
}

float Camera::Aspect() {
    int w = Input::ScreenWidth(), h = Input::ScreenHeight();
    // A screen without a size counts as square, which avoids a division by zero.
    return w > 0 && h > 0 ? float(w) / float(h) : 1.0f;
}

// The field of view is vertical: 90 degrees on a 1920x1080 screen gives a half height of 1 and a
// half width of about 1.78.
Vec2 Camera::HalfExtentAtOneMetre() const {
    float t = std::tan(fieldOfView * Mathf::Deg2Rad * 0.5f);
    return {t * Aspect(), t};
}

Vec3 Camera::WorldToViewportPoint(Vec3 world) const {
    const Transform* t = transform();
    Vec3 v = Quat::Inverse(t->Rotation()) * (world - t->Position());
    Vec2 half = HalfExtentAtOneMetre();
    // The same division the projection does; a point on the camera's plane has no place.
    float z = std::fabs(v.z) > 1e-6f ? v.z : 1e-6f;
    // With half extents of 1, a view point (1, 0, 2) lands at x = 0.5 + 0.5 * 1 / 2 = 0.75. The
    // returned z is the true depth, negative behind the camera, where x and y come out mirrored.
    return {0.5f + 0.5f * v.x / (z * half.x), 0.5f + 0.5f * v.y / (z * half.y), v.z};
}

Vec3 Camera::ViewportToScreenPoint(Vec3 p) const {
    return {p.x * float(Input::ScreenWidth()), p.y * float(Input::ScreenHeight()), p.z};
}

Vec3 Camera::ScreenToViewportPoint(Vec3 p) const {
    return {p.x / float(Input::ScreenWidth()), p.y / float(Input::ScreenHeight()), p.z};
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const { return ViewportToScreenPoint(WorldToViewportPoint(world)); }

Vec3 Camera::ViewportToWorldPoint(Vec3 p) const {
    Vec2 half = HalfExtentAtOneMetre();
    // Undoes the projection: x = 0.75 at depth 2 gives 0.5 * 1 * 2 = 1 again. At depth 0 every
    // point collapses onto the camera's position.
    Vec3 view{(2 * p.x - 1) * half.x * p.z, (2 * p.y - 1) * half.y * p.z, p.z};
    const Transform* t = transform();
    return t->Position() + t->Rotation() * view;
}

Vec3 Camera::ScreenToWorldPoint(Vec3 p) const { return ViewportToWorldPoint(ScreenToViewportPoint(p)); }

Ray Camera::ViewportPointToRay(Vec3 p) const {
    Vec2 half = HalfExtentAtOneMetre();
    Vec3 view{(2 * p.x - 1) * half.x, (2 * p.y - 1) * half.y, 1};
    const Transform* t = transform();
    Vec3 along = t->Rotation() * view;  // one metre of depth
    // `along` must stay unnormalised for the origin, since its depth of 1 times nearClip puts the
    // start on the near plane. The point's z is ignored.
    return {t->Position() + along * nearClip, along.Normalized()};
}

Ray Camera::ScreenPointToRay(Vec3 p) const { return ViewportPointToRay(ScreenToViewportPoint(p)); }

Mat4 Camera::WorldToCameraMatrix() const {
    const Transform* t = transform();
    // Unit scale keeps the object's own scale out of the view.
    return Mat4::TRS(t->Position(), t->Rotation().Normalized(), Vec3::One()).Inverse();
}

Mat4 Camera::ProjectionMatrix() const { return Mat4::Perspective(fieldOfView, Aspect(), nearClip, farClip); }

void Camera::WriteDraw(RenderCamera& out) const {
    const Transform* t = transform();
    out.position = t->Position();
    out.rotation = t->Rotation();
    out.viewMatrix.reset();
    out.fieldOfView = fieldOfView;
    out.nearClip = nearClip;
    out.farClip = farClip;
    out.clearColor = clearColor;
}

void Camera::OnEnable() { RenderService::Get().Add(*this); }
void Camera::OnDisable() { RenderService::Get().Remove(*this); }
// This may follow OnDisable, so Remove has to accept a camera that is already gone.
void Camera::OnDestroy() { RenderService::Get().Remove(*this); }
