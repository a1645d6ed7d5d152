#include "customers/Collectible_UI.h"

#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/data/Reflection.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

namespace {
// Elapsed time that lands within this of the flight's length counts as arrived, so a flight
// of a whole number of frames ends on its last frame despite float sums.
constexpr float kArrivalTolerance = 1e-4f;

// The parent's rectangle in its own space, origin at its pivot. A canvas root is not laid
// out by a RectTransform of its own: it covers the screen and pivots about the centre.
Rect ParentRect(const Transform* node) {
    const Transform* parent = node->Parent();
    if (parent) {
        if (!parent->GetComponent<Canvas>())
            if (auto* rt = parent->GetComponent<RectTransform>()) return rt->rect();
    }
    Vec2 size = Canvas::ScreenSize();
    if (parent)
        if (auto* c = parent->gameObject()->GetComponentInParent<Canvas>()) size = c->Size();
    return {-size.x * 0.5f, -size.y * 0.5f, size.x, size.y};
}

// Where the anchors put the pivot of `rt` before its anchored position is added.
Vec2 AnchorReference(const RectTransform& rt, const Rect& parent) {
    Vec2 lo = parent.Min() + Vec2{parent.width * rt.anchorMin.x, parent.height * rt.anchorMin.y};
    Vec2 hi = parent.Min() + Vec2{parent.width * rt.anchorMax.x, parent.height * rt.anchorMax.y};
    return lo + Vec2{(hi.x - lo.x) * rt.pivot.x, (hi.y - lo.y) * rt.pivot.y};
}
}  // namespace

REGISTER_COMPONENT(Collectible_UI)
void Collectible_UI::Reflect(TypeBuilder<Collectible_UI>& t) {
    t.Field("MoveTime", &Collectible_UI::MoveTime)
        .Field("CurveRange", &Collectible_UI::CurveRange)
        .Field("MoveCurve", &Collectible_UI::MoveCurve);
    t.Validate([](Collectible_UI& c, ReadContext& ctx) {
        if (c.MoveTime < 0)
            ctx.Problem("'" + c.Name() + "' (Collectible_UI): MoveTime must be 0 or more seconds, is " +
                        std::to_string(c.MoveTime));
        if (c.MoveCurve.Length() == 0)
            ctx.Problem("'" + c.Name() +
                        "' (Collectible_UI): needs a MoveCurve (an empty one keeps the icon at its start)");
    });
}

Vec3 Collectible_UI::LocalPositionOf(const Transform* node) {
    if (!node) return {};
    Vec3 local = node->LocalPosition();
    if (auto* rt = node->GetComponent<RectTransform>()) {
        Vec2 at = AnchorReference(*rt, ParentRect(node)) + rt->anchoredPosition;
        local.x = at.x;
        local.y = at.y;
    }
    return local;
}

void Collectible_UI::SetLocalPositionOf(Transform* node, Vec3 local) {
    if (!node) return;
    node->SetLocalPosition(local);
    if (auto* rt = node->GetComponent<RectTransform>())
        rt->anchoredPosition = local.XY() - AnchorReference(*rt, ParentRect(node));
}

Vec3 Collectible_UI::TriLerp(Vec3 start, Vec3 mid, Vec3 end, float t) {
    if (t == 1.0f) return end;  // a flight ends exactly on its target, rounding aside
    Vec3 a = start + (mid - start) * t;
    Vec3 b = mid + (end - mid) * t;
    return a + (b - a) * t;
}

Collectible_UI* Collectible_UI::Create(Transform* parent, Vec3 start, Vec3 end, int amount,
                                       Delegate<int> callback, float delay) {
    Collectible_UI* icon = Launch(parent, start, end, amount, std::move(callback), delay);
    if (!icon) return nullptr;
    Vec3 d = (end - start).Magnitude() > 1e-5f ? (end - start).Normalized() : Vec3::Zero();
    float r = Random::Range(CurveRange.x, CurveRange.y);
    icon->MidPos = (start + end) * 0.5f + Vec3::Cross(d, Vec3::Back()) * r;
    return icon;
}

Collectible_UI* Collectible_UI::Create(Transform* parent, Vec3 start, Vec3 mid, Vec3 end, int amount,
                                       Delegate<int> callback, float delay) {
    Collectible_UI* icon = Launch(parent, start, end, amount, std::move(callback), delay);
    if (icon) icon->MidPos = mid;
    return icon;
}

Collectible_UI* Collectible_UI::Launch(Transform* parent, Vec3 start, Vec3 end, int amount,
                                       Delegate<int> callback, float delay) {
    auto* icon = Get<Collectible_UI>(parent, false);
    if (!icon) {
        Log::Error("'" + Name() + "' (Collectible_UI): its pool handed out nothing; the amount " +
                   std::to_string(amount) + " does not fly");
        return nullptr;
    }
    SetLocalPositionOf(icon->transform(), start);
    icon->transform()->SetLocalScale(Vec3::One());
    icon->Amount = amount;
    icon->StartPos = start;
    icon->CallBack = std::move(callback);
    icon->EndPos = end;
    icon->MidPos = (start + end) * 0.5f;
    icon->time = 0;
    icon->_MoveTime = MoveTime + delay;
    return icon;
}

void Collectible_UI::Update() {
    time += Time::DeltaTime();
    float f = _MoveTime > 0 ? Mathf::Clamp01(time / _MoveTime) : 1.0f;
    if (time >= _MoveTime - kArrivalTolerance) f = 1.0f;
    float e = MoveCurve.Evaluate(f);
    SetLocalPositionOf(transform(), TriLerp(StartPos, MidPos, EndPos, e));
    if (f < 1.0f) return;
    HandOver();
    gameObject()->SetActive(false);
}

void Collectible_UI::HandOver() {
    // One-shot: taken out before it runs, so a reused copy never calls an old receiver and
    // an icon switched off by its own arrival pays only once.
    Delegate<int> arrived = std::move(CallBack);
    CallBack = {};
    arrived(Amount);
}

void Collectible_UI::OnDisable() {
    // Switched off mid-flight (the HUD hidden): the money lands now instead of never.
    HandOver();
    PooledBehaviour::OnDisable();
}

void Collectible_UI::OnDestroy() { HandOver(); }
