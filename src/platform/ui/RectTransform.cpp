/*
 * Computes where a widget lies by carrying a placement, a rectangle plus its map to screen pixels,
 * from the outermost canvas down through each RectTransform. PlaceIn does one step,
 * ParentPlacement gathers the steps above this node, and ComputePlacement adds its own. Nothing is
 * cached, so each query walks the hierarchy again and sees the latest fields. The screen queries
 * and hit tests are built on that result.
 */
#include "platform/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/render/OptionalField.h"
#include "platform/ui/Canvas.h"

REGISTER_COMPONENT(RectTransform)

void RectTransform::Reflect(TypeBuilder<RectTransform>& t) {
    t.Field("anchorMin", &RectTransform::anchorMin)
        .Field("anchorMax", &RectTransform::anchorMax)
        .Field("pivot", &RectTransform::pivot)
        .Field("anchoredPosition", &RectTransform::anchoredPosition)
        .Field("sizeDelta", &RectTransform::sizeDelta)
        .Field("offsetMin", &RectTransform::dataOffsetMin_)
        .Field("offsetMax", &RectTransform::dataOffsetMax_);
    t.Validate([](RectTransform& r, ReadContext& ctx) {
        if (r.anchorMin.x > r.anchorMax.x || r.anchorMin.y > r.anchorMax.y)
            ctx.Problem("RectTransform anchorMin must not lie above or right of anchorMax");
        // Runs once all fields are read, since turning offsets into size and position needs the
        // final pivot.
        r.ApplyDataOffsets();
    });
}

namespace {
Vec2 Mul(Vec2 a, Vec2 b) { return {a.x * b.x, a.y * b.y}; }

// Only the turn about the screen's axis counts; most widgets have none, so skip the trig.
float ZDegrees(Quat q) {
    // A turn about z alone stores the half angle's sine in z and cosine in w, hence the doubling:
    // z = w = 0.707 gives 90 degrees.
    if (q.x == 0 && q.y == 0) return q.z == 0 ? 0.0f : 2.0f * std::atan2(q.z, q.w) * Mathf::Rad2Deg;
    return q.EulerAngles().z;
}
}  // namespace

Vec2 RectTransform::offsetMin() const { return anchoredPosition - Mul(sizeDelta, pivot); }

Vec2 RectTransform::offsetMax() const {
    return anchoredPosition + Mul(sizeDelta, Vec2::One() - pivot);
}

// Moves the lower-left edges and leaves offsetMax where it was. With pivot 0.5, size 100 and
// position 0 the offsets are -50 and 50; setting the minimum to -30 shifts by 20, giving size 80
// and position 10, so the maximum is still 50. SetOffsetMax mirrors this.
void RectTransform::SetOffsetMin(Vec2 v) {
    Vec2 shift = v - offsetMin();
    sizeDelta -= shift;
    anchoredPosition += Mul(shift, Vec2::One() - pivot);
}

void RectTransform::SetOffsetMax(Vec2 v) {
    Vec2 shift = v - offsetMax();
    sizeDelta += shift;
    anchoredPosition += Mul(shift, pivot);
}

// Each setter keeps the opposite edge, so the second call does not undo the first. The values are
// then cleared, so that a later call cannot overwrite changes made since.
void RectTransform::ApplyDataOffsets() {
    if (dataOffsetMin_) SetOffsetMin(*dataOffsetMin_);
    if (dataOffsetMax_) SetOffsetMax(*dataOffsetMax_);
    dataOffsetMin_.reset();
    dataOffsetMax_.reset();
}

// In a 1080x1920 parent, anchors (0,0) to (1,0), pivot (0.5,0.5), sizeDelta (-40,100) and
// anchoredPosition (0,60) give a span of (1080,0), a size of (1040,100) and a pivot point at
// (540,60).
RectTransform::Placement RectTransform::PlaceIn(const Placement& parent) const {
    Vec2 lo = parent.rect.Min() + Mul(parent.rect.Size(), anchorMin);
    Vec2 hi = parent.rect.Min() + Mul(parent.rect.Size(), anchorMax);
    Vec2 span = hi - lo;
    Vec2 size = span + sizeDelta;
    Vec2 at = lo + Mul(span, pivot) + anchoredPosition;
    const Transform* t = transform();
    Vec3 s = t->LocalScale();
    Placement p;
    // Own space has its origin at the pivot, so turning and scaling happen about that point.
    p.rect = {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
    // The own map applies first, then the parent's. Only rotation and scale come from the
    // Transform; its local position is not used.
    p.toScreen = parent.toScreen * Affine2D::TRS(at, ZDegrees(t->LocalRotation()), {s.x, s.y});
    return p;
}

namespace {
// The placement the layout nodes from `top` (exclusive) down to `g` give, starting from
// `base`: walked down by recursion, so nothing is listed.
RectTransform::Placement PlaceDown(const GameObject* g, const GameObject* top, const RectTransform::Placement& base) {
    // The base already stands for `top`, so that object's own RectTransform is not applied again.
    // Without a canvas `top` is null and the recursion ends above the root. Objects without a
    // RectTransform pass their parent's placement on.
    if (g == top) return base;
    RectTransform::Placement p = PlaceDown(g->ParentObject(), top, base);
    if (auto* rt = g->GetComponent<RectTransform>()) p = rt->PlaceIn(p);
    return p;
}
}  // namespace

RectTransform::Placement RectTransform::ParentPlacement() const {
    // Up to the outermost canvas: it is the one that lays its subtree out. Without one the
    // nodes above lay this one out on the bare screen.
    const GameObject* top = nullptr;
    const Canvas* canvas = nullptr;
    for (const GameObject* g = gameObject()->ParentObject(); g; g = g->ParentObject())
        if (auto* c = g->GetComponent<Canvas>()) {
            top = g;
            canvas = c;
        }
    Placement base;
    if (canvas) {
        base = canvas->RootPlacement();
    } else {
        Vec2 screen = Canvas::ScreenSize();
        base = {Affine2D(), Rect{0, 0, screen.x, screen.y}};
    }
    return PlaceDown(gameObject()->ParentObject(), top, base);
}

RectTransform::Placement RectTransform::ComputePlacement() const {
    // A RectTransform on the canvas object itself is driven by the canvas.
    if (auto* c = GetComponent<Canvas>(); c && c->IsRootCanvas()) return c->RootPlacement();
    return PlaceIn(ParentPlacement());
}

void RectTransform::SetScreenPosition(Vec2 screen) {
    Placement parent = ParentPlacement();
    Affine2D inv;
    // A parent scaled to zero has no inverse, and the position then stays as it was.
    if (!parent.toScreen.Inverse(inv)) return;
    // The pivot sits at a fixed point plus anchoredPosition in the parent's space.
    Vec2 now = PlaceIn(parent).toScreen.Apply({0, 0});
    // Subtracting two mapped points cancels the map's offset and leaves a move in parent units: at
    // a scale of 0.5, 100 pixels to the right add 200.
    anchoredPosition += inv.Apply(screen) - inv.Apply(now);
}

// Starts at this object itself and keeps the last canvas met, which is the outermost; null when
// there is none.
Canvas* RectTransform::canvas() const {
    Canvas* found = nullptr;
    for (GameObject* g = gameObject(); g; g = g->ParentObject())
        if (auto* c = g->GetComponent<Canvas>()) found = c;
    return found;
}

void RectTransform::Placement::Corners(Vec2 out[4]) const {
    out[0] = toScreen.Apply({rect.xMin(), rect.yMin()});
    out[1] = toScreen.Apply({rect.xMin(), rect.yMax()});
    out[2] = toScreen.Apply({rect.xMax(), rect.yMax()});
    out[3] = toScreen.Apply({rect.xMax(), rect.yMin()});
}

Rect RectTransform::Placement::ScreenBounds() const {
    Vec2 c[4];
    Corners(c);
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    // All four corners are compared because a turn can make any of them the extreme one.
    for (int i = 1; i < 4; ++i) {
        x0 = std::min(x0, c[i].x);
        x1 = std::max(x1, c[i].x);
        y0 = std::min(y0, c[i].y);
        y1 = std::max(y1, c[i].y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

void RectTransform::GetWorldCorners(Vec2 corners[4]) const { ComputePlacement().Corners(corners); }

Rect RectTransform::GetWorldRect() const { return ComputePlacement().ScreenBounds(); }

bool RectTransform::ScreenPointToLocal(Vec2 screen, Vec2& local) const {
    Affine2D inv;
    // On failure `local` is left unwritten, so callers must check the result first.
    if (!ComputePlacement().toScreen.Inverse(inv)) return false;
    local = inv.Apply(screen);
    return true;
}

bool RectTransform::ContainsScreenPoint(Vec2 screen) const {
    Placement p = ComputePlacement();
    Affine2D inv;
    // The test is made in own space, so a turned widget is hit by its true shape and not its
    // screen bounds. A map without an inverse hits nothing.
    return p.toScreen.Inverse(inv) && p.rect.Contains(inv.Apply(screen));
}
