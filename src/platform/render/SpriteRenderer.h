#pragma once
// A sprite lying in the node's local XY plane, facing the node's -z (like a Quad): a ground
// marker is a node turned 90 degrees about x. With `sliced` the sprite's border keeps its
// own scale (`pixelsPerUnit` sprite pixels per metre) however large the marker is drawn.
//
//   {"type": "SpriteRenderer", "sprite": "rounded_rect_outline", "size": [2, 2],
//    "color": "#ffffffc0", "sliced": true, "pixelsPerUnit": 100}
#include "platform/core/Component.h"
#include "platform/render/RenderFrame.h"
#include "platform/render/Sprite.h"

class SpriteRenderer : public Component {
    COFFEE_COMPONENT(SpriteRenderer, Component)

    Sprite sprite{"rounded_rect"};
    Color color = Color::White();
    Vec2 size = Vec2::One();        ///< metres, drawn size before the node's scale, >= 0
    bool sliced = false;            ///< keeps the border unstretched (9-slice)
    float pixelsPerUnit = 100.0f;   ///< sprite pixels per metre for the border, > 0

    /// The sprite as drawn now, written into `out`.
    void WriteDraw(WorldSpriteDraw& out) const;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    int serviceSlot_ = -1;  ///< RenderService bookkeeping
};
