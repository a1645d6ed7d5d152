/*
 * Moves the on-screen stick: a pad, a knob inside it and an optional glow turned toward the knob.
 * Awake derives HandleRange from the drawn widths; after that SetPosition drops the pad at a
 * point, SetHandlePosition advances one frame of a drag, and Reset sends everything home. The knob
 * is set by screen position but reckoned as an offset from the pad, so each of these moves the pad
 * first and places the knob after it.
 */
#include "player/JoyPad.h"

#include <cmath>

#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/data/Reflection.h"
#include "platform/ui/RectTransform.h"

REGISTER_COMPONENT(JoyPad)
void JoyPad::Reflect(TypeBuilder<JoyPad>& t) {
    t.Field("Handle", &JoyPad::Handle)
        .Field("Glow", &JoyPad::Glow)
        .Field("HandleFollowSpeed", &JoyPad::HandleFollowSpeed)
        .Field("Follow", &JoyPad::Follow);
    t.Method("Reset", &JoyPad::Reset).Method("SetFollow", &JoyPad::SetFollow);
    t.Validate([](JoyPad& p, ReadContext& ctx) {
        const std::string who = "'" + p.Name() + "' (JoyPad): ";
        auto* rect = p.GetComponent<RectTransform>();
        if (!rect) {
            ctx.Problem(who + "needs a RectTransform on its own object");
        } else if (!(rect->offsetMin() == Vec2{} && rect->offsetMax() == Vec2{})) {
            // Reset puts both offsets back to zero; any other home would change size there.
            ctx.Problem(who + "lay the pad out by its anchors alone (offsetMin and offsetMax [0, 0]): "
                              "that is the home Reset returns it to");
        }
        if (!p.Handle) ctx.Problem(who + "needs Handle, the knob (a RectTransform below the pad)");
        else if (!p.Handle->transform()->IsChildOf(p.transform()) || p.Handle->gameObject() == p.gameObject())
            ctx.Problem(who + "Handle must be a child of the pad, so it moves with it");
        if (p.HandleFollowSpeed < 0) ctx.Problem(who + "HandleFollowSpeed must be 0 or more pixels per second");
    });
}

namespace {
// Drawn width in screen pixels (the canvas scale and the widget's own x scale applied).
float ScreenWidth(const RectTransform& rect) {
    RectTransform::Placement p = rect.ComputePlacement();
    return p.rect.width * p.toScreen.AxisScale().x;
}
}  // namespace

void JoyPad::Awake() {
    RectT = GetComponent<RectTransform>();
    if (!RectT) {
        Log::Error("'" + gameObject()->Path() + "' (JoyPad): no RectTransform on its object; the stick cannot move");
        HandleRange = 0;
        return;
    }
    float knob = Handle ? ScreenWidth(*Handle) : 0.0f;
    if (!Handle) Log::Error("'" + gameObject()->Path() + "' (JoyPad): no Handle; the knob will not show");
    // A pad 300 pixels wide and a knob of 100 give 150 - 50 = 100. A knob wider than the pad would
    // make the range negative, so 0 is the floor.
    HandleRange = std::max(0.0f, 0.5f * ScreenWidth(*RectT) - 0.5f * knob);
}

Vec3 JoyPad::Position() const { return RectT ? Vec3(RectT->ScreenPosition(), 0) : Vec3{}; }

Vec3 JoyPad::HandleLocalPosition() const {
    if (!Handle) return {};
    return Vec3(Handle->ScreenPosition(), 0) - Position();
}

void JoyPad::SetHandleLocalPosition(Vec3 local) {
    if (Handle) Handle->SetScreenPosition((Position() + local).XY());
}

// ---- the stick -------------------------------------------------------------------------

void JoyPad::SetPosition(Vec3 Position) {
    if (RectT) RectT->SetScreenPosition(Position.XY());
    SetHandleLocalPosition({});
}

void JoyPad::SetHandlePosition(Vec3 Position) {
    const Vec3 pad = this->Position();
    const Vec3 toPointer = Vec3(Position.x - pad.x, Position.y - pad.y, 0);
    const float step = HandleFollowSpeed * Time::DeltaTime();

    // The knob's goal is taken against the pad before the pad moves this frame.
    Vec3 goal = toPointer;
    // A pointer 150 pixels out with a range of 100 is scaled by 100 / 150 onto the ring. With a
    // range of 0 the goal is the centre.
    if (goal.SqrMagnitude() > HandleRange * HandleRange) goal = goal * (HandleRange / goal.Magnitude());

    if (Follow) {
        const float l = toPointer.Magnitude();
        if (l >= HandleRange) {
            const Vec3 u = l > 1e-5f ? toPointer / l : Vec3{};
            // The pad heads for the point one range short of the pointer: at 150 pixels out and a
            // range of 100 it has 50 to go, covered at once if step allows.
            if (RectT) RectT->SetScreenPosition(ConstSpeedInterpolation(pad, pad + u * (l - HandleRange), step).XY());
        }
    }

    // The present offset is read after the pad's move, so the knob is placed against where the pad
    // is now.
    const Vec3 h = ConstSpeedInterpolation(HandleLocalPosition(), goal, step);
    SetHandleLocalPosition(h);
    SetGlowDirection(h);
}

void JoyPad::Reset() {
    if (RectT) {
        RectT->SetOffsetMin({0, 0});
        RectT->SetOffsetMax({0, 0});
    }
    SetGlowDirection({0, 1, 0});
    SetHandleLocalPosition({});
}

void JoyPad::SetGlowDirection(Vec3 Direction) {
    if (!Glow) return;
    // A turn about the screen's axis is all a widget shows; atan2(0, 0) keeps a zero
    // direction upright.
    const float degrees = std::atan2(-Direction.x, Direction.y) * Mathf::Rad2Deg;
    // Straight right, (1, 0), gives atan2(-1, 0) = -90 degrees, and straight up gives 0.
    Glow->transform()->SetLocalRotation(Quat::AngleAxis(degrees, {0, 0, 1}));
}

void JoyPad::SetFollow() { Follow = !Follow; }

// Speed is a distance for this one call, so a caller with a rate per second multiplies it by the
// frame time first.
Vec3 JoyPad::ConstSpeedInterpolation(Vec3 P1, Vec3 P2, float Speed) {
    const Vec3 d = P2 - P1;
    const float length = d.Magnitude();
    const Vec3 unit = length > 1e-5f ? d / length : Vec3{};
    Vec3 step = unit * Speed;
    // A step of 100 toward a point 30 away is cut to 30 and lands on P2. Points closer than 1e-5
    // leave step at zero, which returns P1 and skips this division.
    if (step.SqrMagnitude() > length * length) step = step * (length / step.Magnitude());
    return P1 + step;
}
