#pragma once
// Clean Input with a script attached, and the log captured, for every test.
#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/input/ScriptedInput.h"

#include <gtest/gtest.h>

#include <memory>

class InputFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Input::Reset();
        script = std::make_shared<ScriptedInput>();
        Input::SetBackend(script);
    }
    void TearDown() override { Input::Reset(); }

    // Runs `n` frames.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Input::BeginFrame();
    }

    std::shared_ptr<ScriptedInput> script;
    Log::Capture log;
};

// What the pointer looked like in one frame, for comparing whole timelines at once.
struct PointerFrame {
    bool held, down, up;
    Vec2 position;
    bool operator==(const PointerFrame&) const = default;
};

inline PointerFrame ReadPointer() {
    return {Input::GetMouseButton(0), Input::GetMouseButtonDown(0), Input::GetMouseButtonUp(0),
            Input::MousePosition()};
}

inline std::ostream& operator<<(std::ostream& os, const PointerFrame& p) {
    return os << "{held " << p.held << " down " << p.down << " up " << p.up << " at (" << p.position.x
              << ", " << p.position.y << ")}";
}
