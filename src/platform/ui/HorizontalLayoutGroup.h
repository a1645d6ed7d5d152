#pragma once
// Lines up the active child widgets of a node from left to right, so strips of tabs
// (the inventory, a price panel listing several items) keep their order without gaps
// when tabs come and go.
//
//   {"type": "HorizontalLayoutGroup", "spacing": 12, "padding": [16, 16, 8, 8],
//    "childAlignment": "MiddleLeft"}
//
// Children keep their own size (sizeDelta); the group sets their anchors, pivot and
// anchoredPosition every frame before drawing.
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/data/Enum.h"

COFFEE_ENUM(LayoutAlignment, UpperLeft, MiddleLeft, LowerLeft)

class HorizontalLayoutGroup : public Component {
    COFFEE_COMPONENT(HorizontalLayoutGroup, Component)

    float spacing = 0;  ///< canvas units between two children, may be negative (overlap)
    Vec4 padding;       ///< canvas units: left, right, top, bottom
    LayoutAlignment childAlignment = LayoutAlignment::MiddleLeft;

    // Places the children now (the widget service also does it every frame).
    void Arrange();
    // Width the children take, padding included (canvas units).
    float PreferredWidth() const;

    void LateUpdate() override { Arrange(); }
};
