#pragma once
// Keeps a HUD widget over a point of the shop: the price over a cash area, what an upgrade
// area still wants, a table's order. The widget lives on a screen canvas placed under the
// thing it belongs to, so it is hidden whenever that thing is; every frame (after the camera
// has moved) its pivot is put on the screen point of Target + Offset.
//
//   {"type": "FloatingPanel", "Target": {"ref": "area"}, "Offset": [0, 1.2, 0]}
//
// A point behind the camera hides the widget (scale 0) rather than mirroring it onto the
// screen.
#include "platform/core/Behaviour.h"

class RectTransform;

class FloatingPanel : public Behaviour {
    COFFEE_COMPONENT(FloatingPanel, Behaviour)

    Ref<Transform> Target;  ///< the point it hovers over; empty: its own node's parent
    Vec3 Offset;            ///< metres, world axes, added to Target's position

    /// Where the widget's pivot belongs on screen now (pixels), false when the point lies
    /// behind the camera or there is no camera.
    bool ScreenPoint(Vec2& out) const;

    void Awake() override;
    void LateUpdate() override;

private:
    Ref<RectTransform> rect_;
    bool hidden_ = false;
};
