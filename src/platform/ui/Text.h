#pragma once
// A text label on a widget, in the game's bold font.
//
//   {"type": "Text", "text": "$ 0", "fontSize": 64, "alignment": "MiddleLeft",
//    "color": "#ffffff", "outline": true, "outlineColor": "#3a2a20"}
//
// Sizes are canvas units, so text scales with the canvas and with the node's Transform
// scale; a turned node does not turn its text.
#include <string>

#include "platform/data/Enum.h"
#include "platform/ui/Graphic.h"

COFFEE_ENUM(TextAnchor, UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight,
            LowerLeft, LowerCenter, LowerRight)

class Text : public Graphic {
    COFFEE_COMPONENT(Text, Graphic)

    std::string text;                       ///< UTF-8; '\n' starts a new line
    float fontSize = 48.0f;                 ///< canvas units, line height of the font, > 0
    TextAnchor alignment = TextAnchor::MiddleCenter;
    bool wrap = false;                      ///< breaks lines at spaces to fit the rect's width
    bool outline = false;                   ///< a dark rim so the text reads on any background
    Color outlineColor = Color::FromBytes(40, 28, 22);
    float outlineWidth = 4.0f;              ///< canvas units, >= 0 (drawn at most 6 pixels)

    /// Width of the longest line, canvas units (for laying out around a label).
    float PreferredWidth() const;

    void AppendDraws(const RectTransform::Placement& at, UiDrawList& out) const override;
};
