#pragma once
// A camera-facing line through a list of points (a path preview, a rope, a range ring).
// Width and colour run from the first point to the last.
//
//   {"type": "LineRenderer", "points": [[0, 0.05, 0], [2, 0.05, 3]], "useWorldSpace": false,
//    "startWidth": 0.08, "endWidth": 0.08, "startColor": "#ffffff", "endColor": "#ffffff80"}
#include <vector>

#include "platform/core/Component.h"
#include "platform/render/RenderFrame.h"

class LineRenderer : public Component {
    COFFEE_COMPONENT(LineRenderer, Component)

    std::vector<Vec3> points;   ///< metres; world, or the node's local space (see useWorldSpace)
    bool useWorldSpace = true;  ///< false: points move, turn and scale with the node
    float startWidth = 0.1f;    ///< metres, >= 0
    float endWidth = 0.1f;      ///< metres, >= 0
    Color startColor = Color::White();
    Color endColor = Color::White();

    int PositionCount() const { return int(points.size()); }
    void SetPositionCount(int n);
    /// Sets point `i` (0 <= i < PositionCount(); others are logged and ignored).
    void SetPosition(int i, Vec3 p);
    Vec3 GetPosition(int i) const;
    void SetPositions(const std::vector<Vec3>& p) { points = p; }

    /// The line as drawn now; false when it has fewer than two points.
    bool WriteDraw(LineDraw& out) const;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    int serviceSlot_ = -1;  ///< RenderService bookkeeping
};
