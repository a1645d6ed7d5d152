#include "platform/anim/ClipPlayback.h"

#include <algorithm>
#include <cmath>

namespace {
// A once-clip this close to its end has ended: 1/60 s steps never add up to exactly 1 s.
constexpr double kEndSlack = 1e-5;

// Events of one pass whose time lies in (lo, hi], or [lo, hi] when `closed`.
void PassEvents(const std::vector<ClipEvent>& events, double lo, double hi, bool closed,
                std::vector<const ClipEvent*>& out) {
    for (const ClipEvent& e : events) {
        double t = e.time;
        if (t > hi) break;  // sorted by time
        if (t > lo || (closed && t >= lo)) out.push_back(&e);
    }
}
}  // namespace

void ClipPlayback::Start(AnimationClip* clip, double startSeconds) {
    clip_ = clip;
    hasClip_ = clip != nullptr;
    if (clip && !clip->IsPrepared()) clip->Prepare();
    Seek(startSeconds);
}

void ClipPlayback::StartNormalized(AnimationClip* clip, double normalizedTime) {
    Start(clip, 0);
    Seek(normalizedTime * Length());
}

void ClipPlayback::Seek(double startSeconds) {
    elapsed_ = std::max(0.0, startSeconds);
    fresh_ = true;
    stepFrom_ = stepTo_ = Length() > 0 ? elapsed_ / Length() : 0.0;
    stepClosed_ = true;
}

float ClipPlayback::Length() const {
    if (!hasClip_) return kEmptyLength;
    const AnimationClip* c = clip_.Get();
    return c ? c->Length() : 0.0f;
}

bool ClipPlayback::Loops() const {
    if (!hasClip_) return true;
    const AnimationClip* c = clip_.Get();
    return c && c->Loops();
}

float ClipPlayback::Time() const {
    double len = Length();
    if (len <= 0) return 0;
    if (Loops()) return float(std::fmod(elapsed_, len));
    return float(std::min(elapsed_, len));
}

float ClipPlayback::NormalizedTime() const {
    double len = Length();
    if (len <= 0) return Ended() ? 1.0f : 0.0f;
    return float(elapsed_ / len);
}

bool ClipPlayback::Ended() const {
    if (Loops()) return false;
    return elapsed_ + kEndSlack >= Length() && !(fresh_ && Length() > 0);
}

void ClipPlayback::Step(double seconds, std::vector<const ClipEvent*>* passed) {
    seconds = std::max(0.0, seconds);
    const double len = Length();
    const AnimationClip* clip = clip_.Get();
    const std::vector<ClipEvent>* events = clip && passed ? &clip->events : nullptr;
    const bool closed = fresh_;
    const double e0 = elapsed_;
    double e1 = e0 + seconds;
    fresh_ = false;

    if (!Loops()) {
        // A once-clip: the pose holds at the end, the clock keeps counting for exit times.
        double a = std::min(e0, len), b = std::min(e1, len);
        if (e1 + kEndSlack >= len) b = len;
        if (events && (b > a || closed)) PassEvents(*events, a, b, closed, *passed);
        if (e1 + kEndSlack >= len && e1 < len) e1 = len;
    } else if (events) {
        double k0 = std::floor(e0 / len), k1 = std::floor(e1 / len);
        bool closedHere = closed;
        if (k1 - k0 > kMaxPasses) {
            k0 = k1 - kMaxPasses;
            closedHere = false;
        }
        for (double k = k0; k <= k1; ++k) {
            double base = k * len;
            PassEvents(*events, e0 - base, e1 - base, closedHere && k == k0, *passed);
        }
    }
    elapsed_ = e1;
    stepFrom_ = len > 0 ? e0 / len : 0.0;
    stepTo_ = len > 0 ? e1 / len : 0.0;
    stepClosed_ = closed;
}

bool ClipPlayback::Reached(float exitTime) const {
    double e = exitTime;
    if (!Loops()) return stepTo_ + kEndSlack >= e;
    // The first of e, e + 1, e + 2, ... not before the step's start.
    // The slack matches the one below, so a point reached just short of it is not
    // reached a second time by the next step.
    double k = stepClosed_ ? std::ceil(stepFrom_ - e) : std::floor(stepFrom_ + kEndSlack - e) + 1;
    k = std::max(0.0, k);
    return e + k <= stepTo_ + kEndSlack;
}
