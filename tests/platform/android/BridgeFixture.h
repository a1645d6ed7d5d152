#pragma once
// A fresh emulated phone and a captured log for every test, plus the calls a vibration
// layer makes on a real phone, written against the bridge.
#include "platform/android/AndroidDevice.h"
#include "platform/android/JavaClass.h"
#include "platform/android/JavaObject.h"
#include "platform/core/Log.h"

#include <gtest/gtest.h>

class BridgeFixture : public ::testing::Test {
protected:
    void SetUp() override { AndroidDevice::Configure({}); }
    void TearDown() override { AndroidDevice::Configure({}); }

    static JavaObject VibratorService() {
        JavaObject activity = JavaClass("org.libsdl.app.SDLActivity").CallStatic<JavaObject>("getContext");
        return activity.Call<JavaObject>("getSystemService", "vibrator");
    }
    static int SdkInt() { return JavaClass("android.os.Build$VERSION").GetStatic<int>("SDK_INT"); }

    // One buzz: the effect API where the phone has it, the old call below API 26.
    static void Buzz(int64_t ms, int amplitude) {
        JavaObject vibrator = VibratorService();
        if (SdkInt() >= 26) {
            JavaObject effect =
                JavaClass("android.os.VibrationEffect").CallStatic<JavaObject>("createOneShot", ms, amplitude);
            vibrator.Call("vibrate", effect);
        } else {
            vibrator.Call("vibrate", ms);
        }
    }

    static std::vector<std::string> RecordText() {
        std::vector<std::string> out;
        for (const VibratorCall& c : AndroidDevice::VibratorCalls()) out.push_back(c.Text());
        return out;
    }

    Log::Capture log;
};
