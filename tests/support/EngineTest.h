#pragma once
// A clean engine for each test: empty world, clock at zero, nothing scheduled.
#include <gtest/gtest.h>

#include "platform/core/FrameLoop.h"
#include "support/EngineReset.h"

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override { ResetEngine(); }
    void TearDown() override { ResetEngine(); }

    static void ResetEngine() { ResetEngineState(); }
    static constexpr float kDt = 1.0f / 60.0f;
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) FrameLoop::Frame(kDt);
    }
};
