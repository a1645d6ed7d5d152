#pragma once
// Advances every enabled Animator and ClipPlayer once a frame, after Update, delayed calls
// and routines and before LateUpdate, so LateUpdate sees this frame's pose.
//
// Components join in OnEnable and leave in OnDisable. The first one to join puts the
// service into the world's frame loop, so the real game and tests that only step
// FrameLoop::Frame both animate without setting anything up.
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/World.h"

class AnimationDriver;

class AnimationService : public EngineService {
public:
    static AnimationService& Instance();

    void Add(AnimationDriver* driver);
    void Remove(AnimationDriver* driver);
    // Enabled components being animated.
    size_t Count() const;

    void PreLateUpdate(float dt) override;

private:
    std::vector<Handle> drivers_;  // in the order they were enabled; holes while walking
    bool walking_ = false;
};
