#pragma once
// What a widget hears from the pointer (the mouse, or the first finger on a phone).
//
// The UiService finds the topmost raycast target under the pointer when it goes down, then
// walks up from that widget to the first object with an enabled component implementing
// this interface: every such component of that object gets the press, the drags while the
// pointer is held, the release (wherever it happens) and, when the release is over the
// same object again, the click. A raycast target with no handler above it swallows the
// press, as a panel does for whatever lies behind it.
#include "platform/core/Math.h"

struct PointerEventData {
    Vec2 position;       ///< screen pixels, origin bottom-left
    Vec2 delta;          ///< pixels moved since the previous frame's event (drags)
    Vec2 pressPosition;  ///< screen pixels where the press began
};

class IPointerHandler {
public:
    virtual ~IPointerHandler() = default;
    virtual void OnPointerDown(const PointerEventData& /*e*/) {}
    virtual void OnPointerUp(const PointerEventData& /*e*/) {}
    virtual void OnPointerClick(const PointerEventData& /*e*/) {}
    virtual void OnDrag(const PointerEventData& /*e*/) {}
};
