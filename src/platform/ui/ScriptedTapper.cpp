/*
 * Queues taps on the target's centre into its own script, on a schedule kept in game time, and
 * pumps that script on every Update.
 */
#include "platform/ui/ScriptedTapper.h"

#include "platform/core/Log.h"
#include "platform/core/Time.h"

REGISTER_COMPONENT(ScriptedTapper)

void ScriptedTapper::Reflect(TypeBuilder<ScriptedTapper>& t) {
    t.Field("target", &ScriptedTapper::target)
        .Field("delay", &ScriptedTapper::delay)
        .Field("count", &ScriptedTapper::count)
        .Field("interval", &ScriptedTapper::interval);
    // The negated comparisons also report NaN, which a plain `delay < 0` would let through.
    t.Validate([](ScriptedTapper& s, ReadContext& ctx) {
        if (!s.target) ctx.Problem("ScriptedTapper needs a \"target\" widget");
        if (!(s.delay >= 0)) ctx.Problem("ScriptedTapper delay must not be negative");
        if (s.count < 0) ctx.Problem("ScriptedTapper count must not be negative");
        if (!(s.interval > 0)) ctx.Problem("ScriptedTapper interval must be positive");
    });
}

void ScriptedTapper::Start() { next_ = Time::GameTimeExact() + delay; }

// Queues at most one tap per call, so after a long frame late taps catch up one frame at a time.
void ScriptedTapper::Update() {
    // Small tolerance: a 1 s delay at 1/60 s frames must not slip a frame to rounding.
    if (taps < count && Time::GameTimeExact() + 1e-4 >= next_) {
        if (RectTransform* rt = target.Get()) {
            Vec2 at = rt->GetWorldRect().Center();
            script_.Tap(at);
            ++taps;
            Log::Info("tap " + std::to_string(taps) + " at (" + std::to_string(int(at.x)) + ", " +
                      std::to_string(int(at.y)) + ")");
        } else {
            Log::Error("ScriptedTapper on '" + Name() + "' has no target widget; stopping");
            // Marks all taps as done, so the error is logged once and not again each interval.
            taps = count;
        }
        // Counts from the planned time, not from now, so frame lateness does not add up: due at
        // 11, then 11.5, then 12.
        next_ += interval > 0 ? interval : 1.0f;
    }
    script_.Pump();
}
