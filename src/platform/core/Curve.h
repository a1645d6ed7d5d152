#pragma once
// A designer-tuned function of one variable: animation easing, spawn rates over time,
// prices over levels. Keys are joined by cubic Hermite segments.
#include <vector>

struct Keyframe {
    float time = 0;        ///< the curve's x (seconds, levels, ...), finite
    float value = 0;       ///< finite
    float inTangent = 0;   ///< slope dv/dt arriving at this key; infinite holds the previous key's value
    float outTangent = 0;  ///< slope dv/dt leaving this key; infinite holds this key's value up to the next
    /// Tangents follow the neighbours (see Curve::SmoothTangents) and are recomputed whenever
    /// keys are added; set by AddKey(time, value).
    bool autoTangents = false;

    bool operator==(const Keyframe&) const = default;
};

class Curve {
public:
    Curve() = default;
    // Keys in any order; they are sorted, and rejected ones logged, as by AddKey.
    explicit Curve(const std::vector<Keyframe>& keys);

    // A straight line from (t0, v0) to (t1, v1), flat beyond it.
    static Curve Linear(float t0, float v0, float t1, float v1);
    // The same value everywhere.
    static Curve Constant(float value);

    // Adds a key whose tangents follow its neighbours, so a designer can list just
    // (time, value) pairs. Returns the new key's index, or -1 (with an error logged) for a
    // non-finite time or value or a time that already has a key.
    int AddKey(float time, float value);
    // Adds a key as given (tangents computed if key.autoTangents). Same result as above; a
    // NaN tangent is rejected too.
    int AddKey(const Keyframe& key);

    // Gives every key tangents from its neighbours from now on: the slope between the two
    // neighbours, limited so each segment stays monotonic where the keys are (no overshoot
    // past a key's value), and flat at the first and last key and at a peak or a dip.
    void SmoothTangents();

    // The curve at `time`: the first key's value before it and the last key's after it, 0
    // with no keys.
    float Evaluate(float time) const;

    const std::vector<Keyframe>& Keys() const { return keys_; }
    int Length() const { return int(keys_.size()); }

    bool operator==(const Curve&) const = default;

private:
    void UpdateAutoTangents();

    std::vector<Keyframe> keys_;  ///< sorted by time, no two at the same time
};
