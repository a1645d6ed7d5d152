#include "platform/core/Curve.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/core/Log.h"

namespace {
bool EarlierThan(const Keyframe& k, float time) { return k.time < time; }

// Why a key cannot go into `keys`, or nullptr when it can.
const char* Rejection(const std::vector<Keyframe>& keys, const Keyframe& key) {
    if (!std::isfinite(key.time)) return "its time is not a finite number";
    if (!std::isfinite(key.value)) return "its value is not a finite number";
    if (std::isnan(key.inTangent) || std::isnan(key.outTangent)) return "a tangent is NaN";
    auto it = std::lower_bound(keys.begin(), keys.end(), key.time, EarlierThan);
    if (it != keys.end() && it->time == key.time) return "another key has the same time";
    return nullptr;
}

// Insertion without touching the auto tangents, so a batch of keys updates them once.
int Insert(std::vector<Keyframe>& keys, const Keyframe& key) {
    if (const char* why = Rejection(keys, key)) {
        char text[160];
        std::snprintf(text, sizeof text, "curve: key (time %g, value %g) ignored: %s", key.time,
                      key.value, why);
        Log::Error(text);
        return -1;
    }
    auto it = std::lower_bound(keys.begin(), keys.end(), key.time, EarlierThan);
    auto inserted = keys.insert(it, key);  // may reallocate: take begin() after it
    return int(inserted - keys.begin());
}

// Slope at an inner key from its neighbours. Fritsch and Carlson showed a Hermite segment
// stays between its end values when neither end's slope exceeds three times the segment's
// own slope; limiting to that keeps designer curves from bulging past their keys.
float NeighbourSlope(const Keyframe& prev, const Keyframe& key, const Keyframe& next) {
    float before = (key.value - prev.value) / (key.time - prev.time);
    float after = (next.value - key.value) / (next.time - key.time);
    if (before * after <= 0.0f) return 0.0f;  // a peak, a dip or a flat side
    float centred = (next.value - prev.value) / (next.time - prev.time);
    float limit = 3.0f * std::min(std::fabs(before), std::fabs(after));
    return std::clamp(centred, -limit, limit);
}
}  // namespace

Curve::Curve(const std::vector<Keyframe>& keys) {
    for (const Keyframe& k : keys) Insert(keys_, k);
    UpdateAutoTangents();
}

Curve Curve::Linear(float t0, float v0, float t1, float v1) {
    float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0.0f;
    return Curve(std::vector<Keyframe>{{t0, v0, slope, slope}, {t1, v1, slope, slope}});
}

Curve Curve::Constant(float value) {
    return Curve(std::vector<Keyframe>{{0.0f, value, 0.0f, 0.0f}});
}

int Curve::AddKey(float time, float value) {
    return AddKey(Keyframe{time, value, 0.0f, 0.0f, true});
}

int Curve::AddKey(const Keyframe& key) {
    int index = Insert(keys_, key);
    if (index >= 0) UpdateAutoTangents();
    return index;
}

void Curve::SmoothTangents() {
    for (Keyframe& k : keys_) k.autoTangents = true;
    UpdateAutoTangents();
}

void Curve::UpdateAutoTangents() {
    const size_t n = keys_.size();
    for (size_t i = 0; i < n; ++i) {
        Keyframe& k = keys_[i];
        if (!k.autoTangents) continue;
        float slope = (i == 0 || i + 1 == n) ? 0.0f : NeighbourSlope(keys_[i - 1], k, keys_[i + 1]);
        k.inTangent = k.outTangent = slope;
    }
}

float Curve::Evaluate(float time) const {
    if (keys_.empty()) return 0.0f;
    if (std::isnan(time) || time <= keys_.front().time) return keys_.front().value;
    if (time >= keys_.back().time) return keys_.back().value;

    // The first key after `time`; there is one, and one before it, after the checks above.
    auto next = std::upper_bound(keys_.begin(), keys_.end(), time,
                                 [](float t, const Keyframe& k) { return t < k.time; });
    const Keyframe& k0 = *(next - 1);
    const Keyframe& k1 = *next;
    if (std::isinf(k0.outTangent) || std::isinf(k1.inTangent)) return k0.value;

    const float span = k1.time - k0.time;
    const float s = (time - k0.time) / span;
    const float s2 = s * s, s3 = s2 * s;
    const float h00 = 2 * s3 - 3 * s2 + 1;
    const float h10 = s3 - 2 * s2 + s;
    const float h01 = -2 * s3 + 3 * s2;
    const float h11 = s3 - s2;
    return h00 * k0.value + h10 * k0.outTangent * span + h01 * k1.value +
           h11 * k1.inTangent * span;
}
