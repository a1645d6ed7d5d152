#pragma once
// The clock of one clip being played: where it is, whether it has ended, and which events
// a step passed. ClipPlayer runs one; Animator runs one per layer (two while fading).
#include <vector>

#include "platform/anim/AnimationClip.h"
#include "platform/core/Object.h"

class ClipPlayback {
public:
    // Seconds an Animator state without a clip counts as, so its exit times still work.
    static constexpr float kEmptyLength = 1.0f;

    // Starts `clip` (null: an empty pass of kEmptyLength seconds that loops) `startSeconds`
    // into it. The first step after a start also passes events exactly at the start.
    void Start(AnimationClip* clip, double startSeconds = 0);
    // The same, `normalizedTime` (fraction of its length) into it.
    void StartNormalized(AnimationClip* clip, double normalizedTime);

    // Moves on by `seconds` (>= 0) of clip time, wrapping a looping clip and stopping a
    // once-clip at its end. Appends the events passed, in the order they were passed, to
    // `passed` when given. A huge step passes the events of at most kMaxPasses loops.
    void Step(double seconds, std::vector<const ClipEvent*>* passed);
    static constexpr int kMaxPasses = 64;

    AnimationClip* Clip() const { return clip_.Get(); }
    bool HasClip() const { return hasClip_; }
    // Seconds one pass lasts (kEmptyLength without a clip).
    float Length() const;
    bool Loops() const;
    // Seconds since the start across loops; keeps counting after a once-clip ended.
    double Elapsed() const { return elapsed_; }
    // Where in the clip the pose is taken: 0..Length().
    float Time() const;
    // Elapsed over Length(): the integer part counts loops; beyond 1 once a once-clip ended.
    float NormalizedTime() const;
    // A clip that does not loop has reached its end.
    bool Ended() const;

    // Whether the last step reached normalised time `exitTime` (a looping clip reaches it
    // again at every loop: exitTime + 1, + 2, ...; a once-clip stays past it once there).
    bool Reached(float exitTime) const;

private:
    void Seek(double startSeconds);

    Ref<AnimationClip> clip_;
    bool hasClip_ = false;
    double elapsed_ = 0;
    bool fresh_ = false;     // nothing stepped since Start: the next step includes its start
    double stepFrom_ = 0;    // normalised times covered by the last step
    double stepTo_ = 0;
    bool stepClosed_ = true; // the last step included its start point
};
