/*
 * Flies one splash along a curve, working out its place afresh each frame from the game time since
 * SetData. SetData stores the end points, draws a middle point and a duration, then shows the
 * object; Update moves and scales it and, once past the end, hands it back through Move_Done. The
 * same object serves many flights, so SetData replaces all the state of the last one.
 */
#include "ui/SplashSolo.h"

#include <cstdio>

#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/data/Reflection.h"
#include "ui/SplashManager.h"

REGISTER_COMPONENT(SplashSolo)
void SplashSolo::Reflect(TypeBuilder<SplashSolo>& t) {
    t.Field("durationRange", &SplashSolo::durationRange)
        .Field("heightRange", &SplashSolo::heightRange)
        .Field("crossAmount", &SplashSolo::crossAmount)
        .Field("scaleCurve", &SplashSolo::scaleCurve);
    t.Method("Move_Done", &SplashSolo::Move_Done);
    t.Validate([](SplashSolo& s, ReadContext& ctx) {
        // The negated test also refuses NaN, which a plain "<= 0" would let through.
        if (!(s.durationRange.x > 0 && s.durationRange.y > 0))
            ctx.Problem("'" + s.Name() + "' (SplashSolo): durationRange needs two durations above 0 seconds");
        if (s.scaleCurve.Length() == 0)
            ctx.Problem("'" + s.Name() + "' (SplashSolo): scaleCurve needs keys, or the splash is drawn at scale 0");
        if (s.crossAmount < 0) ctx.Problem("'" + s.Name() + "' (SplashSolo): crossAmount must be 0 or more");
    });
}

namespace {
std::string VectorText(Vec3 v) {
    char text[96];
    std::snprintf(text, sizeof text, "(%.2f, %.2f, %.2f)", double(v.x), double(v.y), double(v.z));
    return text;
}
}  // namespace

void SplashSolo::SetData(SplashManager* manager, Vec3 start, Vec3 end) {
    splashManager = manager;
    point_start = start;
    point_end = end;
    time_start = Time::GameTime();
    // GetMidPoint reads point_start and point_end, so both must be set by now.
    point_mid = GetMidPoint();
    time_duration = Random::Range(durationRange.x, durationRange.y);
    gameObject()->SetActive(true);
}

Vec3 SplashSolo::GetMidPoint() const {
    // A cross product with up is horizontal, so c.y is 0 and the height comes from h alone. A
    // level flight along +x gives (0, 0, 1), a full swing along z; a vertical flight gives zero
    // and does not swing.
    const Vec3 c = Vec3::Cross((point_end - point_start).Normalized(), Vec3::Up());
    Log::Info("cross: " + VectorText(c));
    const float h = Random::Range(heightRange.x, heightRange.y);
    const float s = Random::Range(-crossAmount, crossAmount);
    return {point_start.x + 0.5f * (point_end.x - point_start.x) + c.x * s, h + c.y * s,
            point_start.z + 0.5f * (point_end.z - point_start.z) + c.z * s};
}

void SplashSolo::Update() {
    // A flight without length lands at once rather than dividing by zero.
    const bool instant = !(time_duration > 0);
    const float t = instant ? 1.0f : (Time::GameTime() - time_start) / time_duration;
    transform()->SetLocalScale(Vec3::One() * scaleCurve.Evaluate(t));
    const float u = 1.0f - t;
    // The three weights add up to 1: at t = 0.5 they are 0.25, 0.5 and 0.25, so the middle point
    // pulls the path towards it without lying on it.
    transform()->SetPosition(point_start * (u * u) + point_mid * (2 * t * u) + point_end * (t * t));
    // The last step may land a little past the end; it is hidden before it is drawn.
    if (instant || t > 1) Move_Done();
}

void SplashSolo::Move_Done() {
    if (splashManager) splashManager->Stack_Push(this);
    else gameObject()->SetActive(false);
}
