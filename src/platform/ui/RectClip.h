#pragma once
// Shows the widgets of a node only inside the node's rectangle, and lets the pointer reach
// them only there: a panel that grows out of a button shows, and offers to the finger, only
// as much of its content as it has opened.
//
//   {"type": "RectClip"}   beside the node's RectTransform
//
// The node's own graphics are cut as well as everything below it. The cut is the node's
// bounds on screen, so a turned node cuts along its upright bounding box (turned widgets
// inside are cut exactly). Clips inside clips show only where all of them overlap; a
// rectangle of no area hides its whole subtree, which then lets every press through to what
// lies behind. Switching the component off stops the cut.
#include "platform/core/Component.h"
#include "platform/data/Reflection.h"
#include "platform/ui/RectTransform.h"

class RectClip : public Component {
    COFFEE_COMPONENT(RectClip, Component)

    /// What a subtree laid out at `at` may show in, inside the clip `outer` of the nodes
    /// above (none: the whole screen). Screen pixels, origin bottom-left; no area, but a
    /// place, when the two do not overlap.
    static Rect Cut(const RectTransform::Placement& at, const std::optional<Rect>& outer);
};
