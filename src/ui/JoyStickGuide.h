#pragma once
// Shows where a drag began and where the finger is now with two widgets, and measures the
// drag. Bind the pointer events of a widget to its methods in level data:
//
//   {"type": "JoyStickGuide", "mousePos_ratio": 3,
//    "mousePad_start": {"ref": "guide_start"}, "mousePad_current": {"ref": "guide_now"}}
//   {"type": "PointerEvents", "pointerDown": {"target": {"ref": "guide"}, "method": "Mouse_Down"},
//    "drag": {"target": {"ref": "guide"}, "method": "Mouse_Hold"},
//    "pointerUp": {"target": {"ref": "guide"}, "method": "Mouse_Up"}}
//
// The pads' local positions are screen pixels from the screen's centre (halves in whole
// pixels), measured from their parent's pivot: give them a parent that covers the screen
// with its pivot in the middle and they sit under the finger.
#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"

class RectTransform;

class JoyStickGuide : public Behaviour {
    COFFEE_COMPONENT(JoyStickGuide, Behaviour)

    Vec3 mousePos_start;     ///< pixels, pointer at the press
    Vec3 mousePos_last;      ///< pixels, pointer a frame ago
    Vec3 mousePos_current;   ///< pixels, pointer now
    Vec3 mousePos_distance;  ///< pixels moved during the last frame
    Vec3 mousePos_Length;    ///< pixels moved since the press
    float mousePos_ratio = 3;  ///< scale of MouseMove_Length
    Ref<RectTransform> mousePad_start;    ///< shown at the press point
    Ref<RectTransform> mousePad_current;  ///< shown at the current point

    void Mouse_Down();
    void Mouse_Hold();
    void Mouse_Up();
    /// The drag so far in screen widths times mousePos_ratio, on the horizontal plane:
    /// (x, 0, y), both axes divided by the width so the scale is the same each way.
    Vec3 MouseMove_Length() const;

private:
    void PlacePads();
    static void PlacePad(RectTransform* pad, Vec3 screenPoint);
};
