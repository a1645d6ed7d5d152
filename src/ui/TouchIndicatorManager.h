#pragma once
// Shows a TouchIndicator under every finger (or under the mouse while its button is held).
// Markers are copies of one template, made under this node as more fingers come down and
// kept for reuse; a marker that is fading out is left to finish, and a new touch meanwhile
// gets another marker.
//
//   {"type": "TouchIndicatorManager", "touchIndicatorPrefab": {"template": "TouchMarker"},
//    "useTouch": true}
//
// Put it on a widget that covers the screen: markers are anchored at viewport points of
// this node's rectangle.
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"

class TouchIndicator;

class TouchIndicatorManager : public Behaviour {
    COFFEE_COMPONENT(TouchIndicatorManager, Behaviour)

    Ref<TouchIndicator> touchIndicatorPrefab;      ///< the marker template
    bool useTouch = false;                         ///< read every finger; otherwise the mouse
    std::vector<Ref<TouchIndicator>> touchIndicators;  ///< markers made so far, in use order

    void Update() override;

    /// This frame's touch points as fractions of the screen (x / width, y / height).
    std::vector<Vec2> CurrentPoints() const;
    /// The same into `out` (cleared first), which keeps its storage from frame to frame.
    void CurrentPoints(std::vector<Vec2>& out) const;

private:
    std::vector<Vec2> points_;  ///< Update's list of this frame's points
    int UsableCount() const;
    // A hidden copy of the template under this node; null (one error line) without one.
    TouchIndicator* CreateIndicator();
    bool warnedNoPrefab_ = false;
};
