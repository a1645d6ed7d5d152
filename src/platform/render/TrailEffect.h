#pragma once
// A ribbon left behind a moving node (a thrown item, the player's dash). While `emitting`,
// the render service appends the node's position each frame it has moved at least
// `minVertexDistance`; each point fades out `time` seconds after it was laid. The ribbon
// runs from the node (width, color) to its oldest point (endWidth, endColor).
//
//   {"type": "TrailEffect", "time": 0.3, "width": 0.15, "endWidth": 0,
//    "color": "#ffffffc0", "endColor": "#ffffff00"}
#include <vector>

#include "platform/core/Component.h"
#include "platform/render/RenderFrame.h"

class TrailEffect : public Component {
    COFFEE_COMPONENT(TrailEffect, Component)

    bool emitting = true;            ///< lays new points while the node moves
    float time = 0.4f;               ///< seconds a point lasts, > 0
    float width = 0.15f;             ///< metres, at the node, >= 0
    float endWidth = 0.0f;           ///< metres, at the oldest point, >= 0
    Color color = Color::White();    ///< at the node
    Color endColor = Color{1, 1, 1, 0};  ///< at the oldest point
    float minVertexDistance = 0.1f;  ///< metres between laid points, > 0

    /// Forgets every point (a pooled object jumping to a new place).
    void Clear();
    int PointCount() const { return int(points_.size()); }

    /// Ages the points by `dt` seconds and lays a new one if the node moved (the render
    /// service calls this each frame).
    void Sample(float dt);
    /// The ribbon as drawn now; false when it has fewer than two points.
    bool WriteDraw(LineDraw& out) const;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    int serviceSlot_ = -1;  ///< RenderService bookkeeping

private:
    struct Point {
        Vec3 position;
        float age = 0;
    };
    std::vector<Point> points_;  ///< oldest first
};
