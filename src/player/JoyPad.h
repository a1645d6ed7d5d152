#pragma once
// The floating stick: placed where the finger goes down, its knob follows the finger within
// a ring and the pad trails the finger once it leaves the ring.
//
//   {"type": "JoyPad", "Handle": {"ref": "knob"}, "Glow": {"ref": "glow"},
//    "HandleFollowSpeed": 6000, "Follow": true}
//
// The pad sits on a screen-space canvas, laid out by its anchors alone (offsetMin and
// offsetMax [0, 0]): that is its home, where Reset puts it back. The knob is a child of the
// pad; the glow's up axis is turned toward the knob.
//
// Everything here is in screen pixels, as the pointer is, whatever the canvas scale: the
// range is the pad's and the knob's drawn half widths, and the knob's local position is its
// pivot's offset from the pad's pivot on screen. So the knob stays under the finger on any
// screen, and a pointer at the range really is at the ring.
//
// HandleFollowSpeed is pixels per second; the default of 35 barely moves. A pad that keeps
// up with a fast thumb wants several thousand (6000 closes 100 pixels in a frame at 60 Hz).
#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"

class RectTransform;

class JoyPad : public Behaviour {
    COFFEE_COMPONENT(JoyPad, Behaviour)

    Ref<RectTransform> RectT;   ///< the pad's own rectangle, fetched when it is created
    Ref<RectTransform> Handle;  ///< the knob, a child of the pad
    Ref<RectTransform> Glow;    ///< the direction marker (optional)
    /// Pixels, the largest knob offset: half the pad's width minus half the knob's, on
    /// screen, computed when the pad is created (a level value is overwritten); >= 0.
    float HandleRange = 0;
    float HandleFollowSpeed = 35;  ///< pixels per second at which knob and pad catch up, >= 0
    bool Follow = true;            ///< the pad trails a finger beyond HandleRange

    /// The pad's pivot on screen, pixels (z = 0).
    Vec3 Position() const;
    /// The knob's offset from the pad's pivot on screen, pixels (z = 0).
    Vec3 HandleLocalPosition() const;

    /// Puts the pad's pivot at `Position` (screen pixels) and the knob at its centre.
    void SetPosition(Vec3 Position);
    /// One frame of the drag: knob (and, with Follow, the pad) toward the pointer `Position`.
    void SetHandlePosition(Vec3 Position);
    /// Back to the home rectangle, knob centred, glow upright.
    void Reset();
    /// The glow's up axis becomes (Direction.x, Direction.y, 0); zero leaves it upright.
    void SetGlowDirection(Vec3 Direction);
    /// Toggles Follow (for a settings control).
    void SetFollow();

    /// `P1` moved toward `P2` by at most `Speed`, never past it.
    static Vec3 ConstSpeedInterpolation(Vec3 P1, Vec3 P2, float Speed);

    void Awake() override;

private:
    void SetHandleLocalPosition(Vec3 local);
};
