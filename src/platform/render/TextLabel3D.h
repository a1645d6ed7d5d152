#pragma once
// Text floating in the world at the node, always facing the camera (prices over cash
// areas, "MAX" over a full stack).
//
//   {"type": "TextLabel3D", "text": "$20", "size": 0.6, "color": "#ffffff", "outline": true}
#include <string>

#include "platform/core/Component.h"
#include "platform/render/RenderFrame.h"

class TextLabel3D : public Component {
    COFFEE_COMPONENT(TextLabel3D, Component)

    std::string text;               ///< UTF-8; '\n' starts a new line
    float size = 0.5f;              ///< metres, height of one line, > 0
    Color color = Color::White();
    bool outline = true;            ///< dark rim so it reads on any background
    Color outlineColor = Color::FromBytes(40, 28, 22);
    bool onTop = true;              ///< drawn over the scene instead of hidden behind objects

    void SetText(const std::string& t) { text = t; }

    /// The label as drawn now, written into `out`.
    void WriteDraw(WorldTextDraw& out) const;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    int serviceSlot_ = -1;  ///< RenderService bookkeeping
};
