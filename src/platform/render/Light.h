#pragma once
// The sun of the scene: a directional light shining along the node's forward axis, plus
// the ambient light that lifts the shadowed sides. The first enabled one lights the frame.
//
//   {"type": "Light", "color": "#ffe9cc", "intensity": 0.85, "ambient": "#7a6e74"}
#include "platform/core/Component.h"
#include "platform/render/RenderFrame.h"

class Light : public Component {
    COFFEE_COMPONENT(Light, Component)

    Color color = Color::FromBytes(255, 240, 220);   ///< rgb 0..1
    float intensity = 0.8f;                          ///< >= 0
    Color ambient = Color::FromBytes(118, 110, 118);  ///< rgb 0..1, added everywhere lit

    /// The light as the renderer takes it.
    void WriteDraw(RenderLight& out) const;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    bool listed_ = false;  ///< RenderService bookkeeping
};
