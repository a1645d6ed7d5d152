#pragma once
// The viewpoint: a perspective camera at the node, looking along the node's forward axis.
// The one tagged "MainCamera" is Camera::Main(), the one the frame is drawn from and the
// one game code converts between the world and the screen with.
//
//   {"name": "Main Camera", "tag": "MainCamera", "transform": {"rotation": [50, 0, 0]},
//    "components": [{"type": "Camera", "fieldOfView": 60, "clearColor": "#ecd6ba"}]}
//
// Spaces: screen points are pixels with the origin at the bottom-left (as Input reports
// the pointer), sized by Input::ScreenWidth/Height; viewport points run 0..1 from the
// bottom-left; in both, z is the distance in metres in front of the camera (along its
// forward axis; negative behind it).
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/render/RenderFrame.h"

/// A half-line: origin and unit direction.
struct Ray {
    Vec3 origin;     ///< metres, world
    Vec3 direction;  ///< unit length
    Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

class Camera : public Component {
    COFFEE_COMPONENT(Camera, Component)

    float fieldOfView = 60.0f;  ///< vertical, degrees, 1..179
    float nearClip = 0.3f;      ///< metres, > 0
    float farClip = 200.0f;     ///< metres, > nearClip
    Color clearColor = Color::FromBytes(236, 214, 186);

    /// The first enabled camera tagged "MainCamera", or null.
    static Camera* Main();

    Vec3 WorldToViewportPoint(Vec3 world) const;
    Vec3 WorldToScreenPoint(Vec3 world) const;
    Vec3 ViewportToScreenPoint(Vec3 viewport) const;
    Vec3 ScreenToViewportPoint(Vec3 screen) const;
    /// The world point at screen (x, y) and z metres in front of the camera.
    Vec3 ScreenToWorldPoint(Vec3 screen) const;
    Vec3 ViewportToWorldPoint(Vec3 viewport) const;
    /// From the near plane through screen point (x, y) (z is ignored).
    Ray ScreenPointToRay(Vec3 screen) const;
    Ray ViewportPointToRay(Vec3 viewport) const;

    /// Width over height of the screen.
    static float Aspect();
    /// World to view (the view looks along +z), from the node's position and rotation.
    Mat4 WorldToCameraMatrix() const;
    Mat4 ProjectionMatrix() const;

    /// The viewpoint as the renderer takes it.
    void WriteDraw(RenderCamera& out) const;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    bool listed_ = false;  ///< RenderService bookkeeping

private:
    // Half-extents of the view at one metre: tan(fov / 2) * aspect and tan(fov / 2).
    Vec2 HalfExtentAtOneMetre() const;
};
