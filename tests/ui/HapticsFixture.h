#pragma once
// A fresh emulated phone, an empty preference store, both vibration switches on and a
// captured log for every test; Phone(api) places the game's Vibration object on it.
#include <string>
#include <vector>

#include "platform/android/AndroidDevice.h"
#include "platform/core/Log.h"
#include "platform/prefs/Prefs.h"
#include "support/EngineTest.h"
#include "ui/Setting.h"
#include "ui/Vibration.h"

class HapticsFixture : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Prefs::UseMemory();
        AndroidDevice::Configure({});
        Setting::IsVibrating = true;
        Vibration::vibrator = JavaObject{};  // forget the vibrator of the previous test
    }
    void TearDown() override {
        EngineTest::TearDown();
        Prefs::UseMemory();
        AndroidDevice::Configure({});
        Setting::IsVibrating = true;
        Vibration::vibrator = JavaObject{};
    }

    static GameObject* Phone(int api, bool hasVibrator = true, bool hasAmplitudeControl = true) {
        AndroidDevice::Configure({api, hasVibrator, hasAmplitudeControl});
        GameObject* go = GameObject::Create("Vibration");
        go->AddComponent<Vibration>();
        return go;
    }

    static std::vector<std::string> Record() {
        std::vector<std::string> out;
        for (const VibratorCall& c : AndroidDevice::VibratorCalls()) out.push_back(c.Text());
        return out;
    }

    Log::Capture log;
};

using Strings = std::vector<std::string>;
