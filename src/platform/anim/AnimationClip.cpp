/*
 * Reads keyframe clips from data, checks them, and computes channel values at a given time. Keys
 * are read first, then checked for order within their track, and Prepare finally looks at the clip
 * as a whole to sort events and settle the length. Sample searches by bisection and depends on
 * ascending key times; CheckOrder enforces that only for tracks read from data, so code that
 * builds a clip must keep the order itself. Length() and the event order hold only after Prepare,
 * which must run again after an edit.
 */
#include "platform/anim/AnimationClip.h"

#include <algorithm>
#include <cstdio>

#include "platform/core/Log.h"

REGISTER_ASSET(AnimationClip)
void AnimationClip::Reflect(TypeBuilder<AnimationClip>& t) {
    t.Field("length", &AnimationClip::length)
        .Field("loop", &AnimationClip::loop)
        .Field("tracks", &AnimationClip::tracks)
        .Field("events", &AnimationClip::events);
    t.Validate([](AnimationClip& clip, ReadContext& ctx) { clip.Prepare(&ctx); });
}

void AnimationClip::OnLoaded() {
    // Passing a context that is then dropped keeps this silent; a null report would send the same
    // problems to the error log.
    ReadContext quiet;
    Prepare(&quiet);
}

void ClipTrack::Fields(RecordBuilder<ClipTrack>& r) {
    r.Field("path", &ClipTrack::path)
        .Field("position", &ClipTrack::position)
        .Field("rotation", &ClipTrack::rotation)
        .Field("scale", &ClipTrack::scale)
        .Field("active", &ClipTrack::active);
}

void ClipEvent::Fields(RecordBuilder<ClipEvent>& r) {
    r.Field("time", &ClipEvent::time).Field("method", &ClipEvent::method).Field("argument", &ClipEvent::argument);
}

namespace {
std::string Seconds(float s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g s", double(s));
    return buf;
}

// Index of the first key later than `time` (keys ascending).
template <class K>
size_t Upper(const std::vector<K>& keys, float time) {
    // Strictly later, so a key exactly at the time counts as reached. With keys at 0, 0.25 and
    // 0.4, time 0.25 gives 2, a time before 0 gives 0, and 0.4 or more gives 3, the size.
    return size_t(std::upper_bound(keys.begin(), keys.end(), time,
                                   [](float t, const K& k) { return t < k.time; }) -
                  keys.begin());
}

// The last key is the latest one only because the keys ascend; an empty channel counts as 0.
template <class K>
float LastTime(const std::vector<K>& keys) {
    return keys.empty() ? 0.0f : keys.back().time;
}

// A key's time must be >= 0 and later than the key before it.
template <class K>
bool CheckOrder(const std::vector<K>& keys, const char* channel, ReadContext& ctx) {
    bool ok = true;
    // Goes on after a problem so that one load reports each bad key. A key is compared with its
    // direct predecessor: times 0, 0.5, 0.3, 0.4 report just the 0.3.
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keys[i].time < 0) {
            ReadContext::Scope s(ctx, channel), si(ctx, i);
            ctx.Problem("key time " + Seconds(keys[i].time) + " is before the clip's start");
            ok = false;
        } else if (i > 0 && keys[i].time <= keys[i - 1].time) {
            ReadContext::Scope s(ctx, channel), si(ctx, i);
            ctx.Problem("key time " + Seconds(keys[i].time) + " does not come after the key before it (" +
                        Seconds(keys[i - 1].time) + "); keys go in ascending time");
            ok = false;
        }
    }
    return ok;
}

// A key array of `n1` or `n2` numbers.
bool ReadKey(const Value& v, float* f, int n1, int n2, int& n, ReadContext& ctx, const char* expected) {
    // Anything but an array counts as 0 numbers, which matches neither allowed size. Callers with
    // a single size pass it twice.
    n = v.IsArray() ? int(v.Size()) : 0;
    if (n != n1 && n != n2) {
        ctx.Problem(std::string("expected ") + expected + ", got " + v.ToJson());
        return false;
    }
    return reflect_detail::ReadFloats(v, f, n, ctx, expected);
}
}  // namespace

bool FieldTraits<Vec3Key>::Read(Vec3Key& out, const Value& v, ReadContext& ctx) {
    // Scale keys may give one factor for all three axes; position keys never need it but
    // accepting it costs nothing and reads naturally for a uniform lift.
    float f[4];
    int n = 0;
    if (!ReadKey(v, f, 4, 2, n, ctx, "a key [time, x, y, z] or [time, s]")) return false;
    out.time = f[0];
    // [0.25, 1.2] gives 1.2 on all three axes at 0.25 s, while [0, 0, 1, 0] gives (0, 1, 0) at 0
    // s.
    out.value = n == 2 ? Vec3::One() * f[1] : Vec3(f[1], f[2], f[3]);
    return true;
}

bool FieldTraits<RotationKey>::Read(RotationKey& out, const Value& v, ReadContext& ctx) {
    float f[4];
    int n = 0;
    if (!ReadKey(v, f, 4, 4, n, ctx, Expected())) return false;
    out.time = f[0];
    // Euler angles become a quaternion once, at load, so sampling only has to blend.
    out.value = Quat::Euler(f[1], f[2], f[3]);
    return true;
}

bool FieldTraits<ActiveKey>::Read(ActiveKey& out, const Value& v, ReadContext& ctx) {
    // The size is tested before the elements are touched. The flag must be a real true or false; 0
    // or 1 is refused.
    if (!v.IsArray() || v.Size() != 2 || !v[0].IsNumber() || !v[1].IsBool()) {
        ctx.Problem(std::string("expected ") + Expected() + ", got " + v.ToJson());
        return false;
    }
    out.time = v[0].AsFloat();
    out.value = v[1].AsBool();
    return true;
}

bool FieldTraits<ClipTrack>::Read(ClipTrack& out, const Value& v, ReadContext& ctx) {
    // Read into a local so that out stays untouched when anything fails.
    ClipTrack t;
    bool ok = anim_detail::ReadSitedRecord(t, v, ctx);
    // The check stands left of && so that it runs even after an earlier failure; swapped, the
    // first problem would hide those in later channels.
    ok = CheckOrder(t.position, "position", ctx) && ok;
    ok = CheckOrder(t.rotation, "rotation", ctx) && ok;
    ok = CheckOrder(t.scale, "scale", ctx) && ok;
    ok = CheckOrder(t.active, "active", ctx) && ok;
    // An empty path is valid and means the object itself; it also has to be ruled out before
    // front() and back().
    if (!t.path.empty() && (t.path.front() == '/' || t.path.back() == '/')) {
        ReadContext::Scope s(ctx, "path");
        ctx.Problem("path \"" + t.path + "\" must name a descendant as Child/Grandchild, without a leading or trailing /");
        ok = false;
    }
    if (ok) out = std::move(t);
    return ok;
}

bool FieldTraits<ClipEvent>::Read(ClipEvent& out, const Value& v, ReadContext& ctx) {
    ClipEvent e;
    bool ok = anim_detail::ReadSitedRecord(e, v, ctx);
    // A value that is not an object does not get this message as well.
    if (e.method.empty() && v.IsObject()) {
        ctx.Problem("an event needs a \"method\"");
        ok = false;
    }
    if (e.time < 0) {
        ReadContext::Scope s(ctx, "time");
        ctx.Problem("event time " + Seconds(e.time) + " is before the clip's start");
        ok = false;
    }
    const Value& a = e.argument;
    if (!a.IsNull() && !a.IsNumber() && !a.IsString()) {
        ReadContext::Scope s(ctx, "argument");
        ctx.Problem(std::string("an event argument is an int, a float or a string, got ") + a.KindName());
        ok = false;
    }
    if (ok) out = std::move(e);
    return ok;
}

void AnimationClip::Prepare(ReadContext* report) {
    // Stable, so events at the same time keep the order they were written in.
    std::stable_sort(events.begin(), events.end(),
                     [](const ClipEvent& a, const ClipEvent& b) { return a.time < b.time; });
    float last = events.empty() ? 0.0f : events.back().time;
    for (const auto& t : tracks)
        last = std::max({last, LastTime(t.position), LastTime(t.rotation), LastTime(t.scale), LastTime(t.active)});
    // An explicit length wins even over a later key; otherwise the last key or event decides.
    // Length 0 with a last key at 0.4 gives 0.4, and a negative length falls back the same way.
    effectiveLength_ = length > 0 ? length : last;
    prepared_ = true;

    auto problem = [&](const std::string& path, const std::string& what) {
        if (!report) {
            Log::Error("anim: clip \"" + Name() + "\": " + what);
            return;
        }
        ReadContext::At at(*report, path);
        report->Problem(what);
    };
    if (length < 0) problem((report ? report->Path() : std::string()) + "/length", "length " + Seconds(length) + " is negative");
    // Without a positive explicit length nothing can lie past the end. The small tolerance absorbs
    // float rounding: at length 0.4, a key at 0.40005 passes and one at 0.41 is reported.
    if (length <= 0 || last <= length + 1e-4f) return;
    auto past = [&](const DataSite& site, const std::string& what, float time) {
        if (time > length + 1e-4f)
            problem(site.path, what + " at " + Seconds(time) + " lies past the clip's length " + Seconds(length) +
                                   " and is never reached");
    };
    for (const auto& e : events) past(e.site, "event \"" + e.method + "\"", e.time);
    // One message per track, about its latest key over all channels, however many keys lie past
    // the end.
    for (const auto& t : tracks)
        past(t.site, "the last key of track \"" + t.path + "\"",
             std::max({LastTime(t.position), LastTime(t.rotation), LastTime(t.scale), LastTime(t.active)}));
}

bool AnimationClip::Sample(const std::vector<Vec3Key>& keys, float time, Vec3& out) {
    // out is left as it was, so the caller can keep the node's present value.
    if (keys.empty()) return false;
    size_t i = Upper(keys, time);
    if (i == 0) out = keys.front().value;
    else if (i == keys.size()) out = keys.back().value;
    else {
        const Vec3Key& a = keys[i - 1];
        const Vec3Key& b = keys[i];
        // Here a.time <= time < b.time, so the divisor is above zero and the factor stays in 0..1
        // without clamping. Scale keys 1.2 at 0.25 and 1 at 0.4, sampled at 0.325, give factor 0.5
        // and scale 1.1.
        out = Vec3::LerpUnclamped(a.value, b.value, (time - a.time) / (b.time - a.time));
    }
    return true;
}

bool AnimationClip::Sample(const std::vector<RotationKey>& keys, float time, Quat& out) {
    if (keys.empty()) return false;
    size_t i = Upper(keys, time);
    if (i == 0) out = keys.front().value;
    else if (i == keys.size()) out = keys.back().value;
    else {
        const RotationKey& a = keys[i - 1];
        const RotationKey& b = keys[i];
        // Same factor as for vectors, but along the rotation: 90 degrees at 0.2 and 180 at 0.4
        // about one axis give 135 at 0.3.
        out = Quat::Slerp(a.value, b.value, (time - a.time) / (b.time - a.time));
    }
    return true;
}

bool AnimationClip::Sample(const std::vector<ActiveKey>& keys, float time, bool& out) {
    if (keys.empty()) return false;
    size_t i = Upper(keys, time);
    // Steps instead of blending. With false at 0 and true at 0.3, time 0.2 reads false and 0.3
    // already reads true; before the first key, the first value holds.
    out = keys[i == 0 ? 0 : i - 1].value;
    return true;
}
