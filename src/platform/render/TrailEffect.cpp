/*
 * Keeps a list of aged positions behind a node and turns it into a line. Sample changes the list
 * once per step; WriteDraw only reads it, newest point first, so calling Sample beforehand gives
 * the current ribbon.
 */
#include "platform/render/TrailEffect.h"

#include <algorithm>

#include "platform/core/Transform.h"
#include "platform/data/Reflection.h"
#include "platform/render/RenderService.h"

REGISTER_COMPONENT(TrailEffect)
void TrailEffect::Reflect(TypeBuilder<TrailEffect>& t) {
    t.Field("emitting", &TrailEffect::emitting)
        .Field("time", &TrailEffect::time)
        .Field("width", &TrailEffect::width)
        .Field("endWidth", &TrailEffect::endWidth)
        .Field("color", &TrailEffect::color)
        .Field("endColor", &TrailEffect::endColor)
        .Field("minVertexDistance", &TrailEffect::minVertexDistance);
    t.Method("Clear", &TrailEffect::Clear);
    t.Validate([](TrailEffect& e, ReadContext& ctx) {
        if (!(e.time > 0)) ctx.Problem("time must be > 0");
        if (!(e.width >= 0) || !(e.endWidth >= 0)) ctx.Problem("width and endWidth must be >= 0");
        if (!(e.minVertexDistance > 0)) ctx.Problem("minVertexDistance must be > 0");
    });
}

void TrailEffect::Clear() { points_.clear(); }

void TrailEffect::Sample(float dt) {
    // A negative or NaN step counts as zero, so points never grow younger.
    if (!(dt >= 0)) dt = 0;
    for (Point& p : points_) p.age += dt;
    // Points are appended at age 0 and age together, so the expired ones are at the front. With
    // time 0.3 and ages 0.35, 0.31 and 0.2, the first two go.
    auto firstLive = std::find_if(points_.begin(), points_.end(), [&](const Point& p) { return p.age < time; });
    points_.erase(points_.begin(), firstLive);
    // Comes after the ageing, so a trail that stops emitting still fades away.
    if (!emitting) return;
    const Vec3 here = transform()->Position();
    const float step = std::max(minVertexDistance, 1e-4f);
    if (points_.empty() || (here - points_.back().position).SqrMagnitude() >= step * step)
        points_.push_back({here, 0.0f});
}

bool TrailEffect::WriteDraw(LineDraw& out) const {
    out.points.clear();
    // While emitting the ribbon ends at the node itself, between two laid points too.
    if (emitting) {
        const Vec3 here = transform()->Position();
        // The node is skipped when within 0.0001 of the newest point, which avoids a segment of
        // almost no length.
        if (points_.empty() || (here - points_.back().position).SqrMagnitude() > 1e-8f) out.points.push_back(here);
    }
    for (auto it = points_.rbegin(); it != points_.rend(); ++it) out.points.push_back(it->position);
    out.startWidth = width;
    out.endWidth = endWidth;
    out.startColor = color;
    out.endColor = endColor;
    return out.points.size() >= 2;
}

// A trail starts afresh each time it is switched on, so a pooled object does not draw a
// streak from where it was last used.
void TrailEffect::OnEnable() {
    points_.clear();
    RenderService::Get().Add(*this);
}
void TrailEffect::OnDisable() { RenderService::Get().Remove(*this); }
void TrailEffect::OnDestroy() { RenderService::Get().Remove(*this); }
