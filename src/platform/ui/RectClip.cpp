/*
 * Narrows the clip handed down from above to the part that the node's screen bounds also cover.
 */
#include "platform/ui/RectClip.h"

#include <algorithm>

#include "platform/core/GameObject.h"

REGISTER_COMPONENT(RectClip)

void RectClip::Reflect(TypeBuilder<RectClip>& t) {
    t.Validate([](RectClip& c, ReadContext& ctx) {
        // Without one it would cut to its parent's rectangle, which is never what was meant.
        if (!c.GetComponent<RectTransform>())
            ctx.Problem("RectClip on '" + c.Name() + "' needs a RectTransform on the same object");
    });
}

Rect RectClip::Cut(const RectTransform::Placement& at, const std::optional<Rect>& outer) {
    Rect own = at.ScreenBounds();
    if (!outer) return own;
    const float x0 = std::max(own.xMin(), outer->xMin()), x1 = std::min(own.xMax(), outer->xMax());
    const float y0 = std::max(own.yMin(), outer->yMin()), y1 = std::min(own.yMax(), outer->yMax());
    // Apart rectangles give a negative difference, which becomes zero: own x from 0 to 100 inside
    // an outer 150 to 300 gives x 150 and width 0.
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}
