/*
 * Keeps a line's points and converts them to a world-space LineDraw on request. Callers set the
 * size with SetPositionCount first, because SetPosition only overwrites points that exist.
 * OnEnable adds the component to RenderService; OnDisable and OnDestroy both remove it.
 */
#include "platform/render/LineRenderer.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Transform.h"
#include "platform/data/Reflection.h"
#include "platform/render/RenderService.h"

REGISTER_COMPONENT(LineRenderer)
void LineRenderer::Reflect(TypeBuilder<LineRenderer>& t) {
    t.Field("points", &LineRenderer::points)
        .Field("useWorldSpace", &LineRenderer::useWorldSpace)
        .Field("startWidth", &LineRenderer::startWidth)
        .Field("endWidth", &LineRenderer::endWidth)
        .Field("startColor", &LineRenderer::startColor)
        .Field("endColor", &LineRenderer::endColor);
    t.Validate([](LineRenderer& l, ReadContext& ctx) {
        if (!(l.startWidth >= 0) || !(l.endWidth >= 0)) ctx.Problem("startWidth and endWidth must be >= 0");
    });
}

void LineRenderer::SetPositionCount(int n) {
    if (n < 0) {
        Log::Error("line: " + gameObject()->Path() + " asked for " + std::to_string(n) + " points; using 0");
        n = 0;
    }
    // Points below the new count keep their values; shrinking from 5 to 3 drops points 3 and 4.
    points.resize(size_t(n));
}

void LineRenderer::SetPosition(int i, Vec3 p) {
    if (i < 0 || i >= PositionCount()) {
        Log::Error("line: " + gameObject()->Path() + " has no point " + std::to_string(i) + " (it has " +
                   std::to_string(PositionCount()) + ")");
        return;
    }
    points[size_t(i)] = p;
}

// Unlike SetPosition, a bad index is not logged and yields a default Vec3.
Vec3 LineRenderer::GetPosition(int i) const { return i >= 0 && i < PositionCount() ? points[size_t(i)] : Vec3{}; }

bool LineRenderer::WriteDraw(LineDraw& out) const {
    // Must come before the copy, which writes into existing elements and does not grow the vector.
    out.points.resize(points.size());
    if (useWorldSpace) {
        std::copy(points.begin(), points.end(), out.points.begin());
    } else {
        const Mat4 m = transform()->LocalToWorldMatrix();
        for (size_t i = 0; i < points.size(); ++i) out.points[i] = m.MultiplyPoint3x4(points[i]);
    }
    // Widths are copied as they are, so the node's scale moves local points but does not thicken
    // the line.
    out.startWidth = startWidth;
    out.endWidth = endWidth;
    out.startColor = startColor;
    out.endColor = endColor;
    // One point makes no segment, so the result is false although out has been filled.
    return out.points.size() >= 2;
}

void LineRenderer::OnEnable() { RenderService::Get().Add(*this); }
void LineRenderer::OnDisable() { RenderService::Get().Remove(*this); }
void LineRenderer::OnDestroy() { RenderService::Get().Remove(*this); }
