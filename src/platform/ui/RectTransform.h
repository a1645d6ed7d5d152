#pragma once
// The rectangle of a widget, laid out against its parent's rectangle (the canvas covers the
// screen), in canvas units with y up.
//
//   {"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1],
//    "anchoredPosition": [40, -40], "sizeDelta": [360, 120]}
//   {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1],
//    "offsetMin": [20, 20], "offsetMax": [-20, -20]}
//
// The anchors are points of the parent's rectangle (0..1 each way). When both are the same
// point the widget has the size `sizeDelta` and its pivot sits `anchoredPosition` away from
// that point; when they differ the widget stretches with the parent, `sizeDelta` being how
// much bigger than the anchors' span it is. `offsetMin` / `offsetMax` say the same thing as
// the distances of the lower-left and upper-right corners from their anchors; level data
// may write either form.
//
// The object's Transform turns (z rotation) and scales (x, y) the widget about its pivot,
// children included, so pop and bump animations on the scale work; its position is not used.
#include <optional>

#include "platform/core/Component.h"
#include "platform/data/Reflection.h"
#include "platform/ui/Affine2D.h"

class Canvas;

class RectTransform : public Component {
    COFFEE_COMPONENT(RectTransform, Component)

    Vec2 anchorMin{0.5f, 0.5f};  ///< lower-left anchor, fraction of the parent's rect, 0..1
    Vec2 anchorMax{0.5f, 0.5f};  ///< upper-right anchor, fraction of the parent's rect, 0..1
    Vec2 pivot{0.5f, 0.5f};      ///< the point it turns and scales about, fraction of its own rect
    Vec2 anchoredPosition;       ///< canvas units from the anchors' reference point to the pivot
    Vec2 sizeDelta{100, 100};    ///< canvas units: size minus the anchors' span

    Vec2 offsetMin() const;  ///< canvas units from the lower-left anchor to the lower-left corner
    Vec2 offsetMax() const;  ///< canvas units from the upper-right anchor to the upper-right corner
    void SetOffsetMin(Vec2 v);
    void SetOffsetMax(Vec2 v);

    /// Where a widget lies: its rectangle in its own space (canvas units, origin at its
    /// pivot) and the map from that space to screen pixels.
    struct Placement {
        Affine2D toScreen;
        Rect rect;
        /// The rect's corners on screen, pixels: lower-left, upper-left, upper-right, lower-right.
        void Corners(Vec2 out[4]) const;
        /// The smallest screen rectangle holding the corners, pixels (exact while nothing is turned).
        Rect ScreenBounds() const;
    };
    /// The placement of a child with this layout inside `parent`, turned and scaled by `node`.
    Placement PlaceIn(const Placement& parent) const;

    /// Own rectangle, canvas units, relative to the pivot (computed against the parent).
    Rect rect() const { return ComputePlacement().rect; }
    /// Own space -> screen pixels.
    Affine2D LocalToScreen() const { return ComputePlacement().toScreen; }
    /// Bounds on screen, pixels, origin bottom-left (exact while nothing is turned).
    Rect GetWorldRect() const;
    /// Corners on screen in pixels: lower-left, upper-left, upper-right, lower-right.
    void GetWorldCorners(Vec2 corners[4]) const;
    /// A screen point in own space; false when the widget is scaled to nothing.
    bool ScreenPointToLocal(Vec2 screen, Vec2& local) const;
    bool ContainsScreenPoint(Vec2 screen) const;
    /// The canvas this widget is laid out on (null when there is none above it).
    Canvas* canvas() const;
    /// Where the pivot is on screen, pixels.
    Vec2 ScreenPosition() const { return ComputePlacement().toScreen.Apply({0, 0}); }
    /// Moves the widget (its anchoredPosition) so that its pivot lands on a screen point:
    /// a marker under the finger, an icon flying to the cash counter. Does nothing while
    /// the parent is scaled to nothing.
    void SetScreenPosition(Vec2 screen);

    /// The full placement, walking up to the canvas. Without a canvas the widget is laid
    /// out on the bare screen, one unit to a pixel.
    Placement ComputePlacement() const;
    /// What this widget is laid out in: the parent's placement (the canvas's for a top node).
    Placement ParentPlacement() const;

    void Awake() override { ApplyDataOffsets(); }

private:
    // "offsetMin" / "offsetMax" in data depend on the pivot and size, which may come later
    // in the same object; they are applied once the object is read (and at Awake for code).
    std::optional<Vec2> dataOffsetMin_;
    std::optional<Vec2> dataOffsetMax_;
    void ApplyDataOffsets();
};
