/*
 * Builds pulses and patterns and hands them to Android's vibrator through Java objects. All state
 * is static, so the calls need no Vibration object; OnEnable or the first use runs SetUp, which
 * fills the handles and the API level. Pulses and waveforms pass the switches first, then the
 * lookup, and then split at API 26 between a VibrationEffect and the older direct call. The
 * queries and Cancel skip the switches.
 */
#include "ui/Vibration.h"

#include <algorithm>
#include <string>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/core/World.h"
#include "platform/data/Reflection.h"
#include "ui/Setting.h"
#include "ui/SharedUI/Settings.h"

namespace {
// VibrationEffect, vibrate(effect) and hasAmplitudeControl() arrived with Android 8.0.
constexpr int kEffectApi = 26;
// Float game time drifts by a hair at 1/60 s frames: 0.15 s must mean 9 frames, not 10.
constexpr float kTimeTolerance = 1e-4f;

bool ValidDuration(int64_t milliseconds) {
    if (milliseconds > 0) return true;
    Log::Error("Vibration: a pulse needs a duration above 0 ms, got " + std::to_string(milliseconds));
    return false;
}
}  // namespace

REGISTER_COMPONENT(Vibration)
void Vibration::Reflect(TypeBuilder<Vibration>& t) { t.Method("Cancel", &Vibration::Cancel); }

void Vibration::Awake() { SceneManager::DontDestroyOnLoad(gameObject()); }

void Vibration::OnEnable() { SetUp(); }

void Vibration::SetUp() {
    sdlActivity.emplace("org.libsdl.app.SDLActivity");
    currentActivity = sdlActivity->CallStatic<JavaObject>("getContext");
    vibrator = currentActivity.Call<JavaObject>("getSystemService", "vibrator");
    int api = JavaClass("android.os.Build$VERSION").GetStatic<int>("SDK_INT");
    if (api >= kEffectApi) {
        vibrationEffectClass.emplace("android.os.VibrationEffect");
        defaultAmplitude = vibrationEffectClass->GetStatic<int>("DEFAULT_AMPLITUDE");
    } else {
        // Asking for the class below API 26 would only log that it is missing.
        vibrationEffectClass.reset();
    }
    PreTime = 0;
    SDKInt = api;
}

// A failed lookup is retried on each call; once the vibrator is found, SetUp runs again only when
// a component is enabled. Callers need this before reading SDKInt, which is 0 until SetUp has run.
bool Vibration::EnsureVibrator() {
    if (vibrator.IsNull()) SetUp();
    return !vibrator.IsNull();
}

bool Vibration::SwitchesOn() { return Setting::IsVibrating && SharedUI::Settings::IsVibrationOn(); }

void Vibration::CreateOneShot(int64_t milliseconds) {
    // The switches come first, so with vibration off a bad duration logs nothing and Java is not
    // touched.
    if (!SwitchesOn() || !ValidDuration(milliseconds) || !EnsureVibrator()) return;
    Log::Info("Call with default amp");
    if (SDKInt < kEffectApi) {
        vibrator.Call("vibrate", milliseconds);
        return;
    }
    CreateOneShot(milliseconds, defaultAmplitude);
}

void Vibration::CreateOneShot(int64_t milliseconds, int amplitude) {
    if (!SwitchesOn() || !ValidDuration(milliseconds) || !EnsureVibrator()) return;
    if (SDKInt < kEffectApi) {
        vibrator.Call("vibrate", milliseconds);
        return;
    }
    Log::Info("got sdk");
    JavaObject effect = vibrationEffectClass->CallStatic<JavaObject>("createOneShot", milliseconds, amplitude);
    // The device has already said why it refused the effect; vibrate(null) would only add noise.
    if (!effect.IsNull()) vibrator.Call("vibrate", effect);
}

void Vibration::CreateOneShotControlled(int64_t milliseconds, int Amplitude) {
    if (!SwitchesOn()) return;
    Amplitude = std::clamp(Amplitude, 1, 255);
    float now = Time::GameTime();
    // With the last pulse at 10.00 s, one at 10.10 s is dropped (0.1001 < 0.15) and one at 10.15 s
    // passes. A dropped request leaves PreTime alone, so steady requests still get through.
    if (now - PreTime + kTimeTolerance < MinTimeDelta) return;
    PreTime = now;
    CreateOneShot(milliseconds, Amplitude);
}

// Timings alternate off and on, starting with off: {0, 100, 50, 100} with repeat -1 buzzes 100 ms
// at once, rests 50 ms and buzzes 100 ms again.
void Vibration::CreateWaveform(const std::vector<int64_t>& timings, int repeat) {
    if (!SwitchesOn() || !EnsureVibrator()) return;
    if (SDKInt < kEffectApi) {
        vibrator.Call("vibrate", timings, repeat);
        return;
    }
    JavaObject effect = vibrationEffectClass->CallStatic<JavaObject>("createWaveform", timings, repeat);
    if (!effect.IsNull()) vibrator.Call("vibrate", effect);
}

// Android wants one amplitude per timing; lists of different lengths make createWaveform throw.
void Vibration::CreateWaveform(const std::vector<int64_t>& timings, const std::vector<int>& amplitudes, int repeat) {
    if (!SwitchesOn() || !EnsureVibrator()) return;
    if (SDKInt < kEffectApi) {
        // The old API has no strengths: the pattern alone still gives the rhythm.
        vibrator.Call("vibrate", timings, repeat);
        return;
    }
    JavaObject effect = vibrationEffectClass->CallStatic<JavaObject>("createWaveform", timings, amplitudes, repeat);
    if (!effect.IsNull()) vibrator.Call("vibrate", effect);
}

bool Vibration::HasVibrator() { return EnsureVibrator() && vibrator.Call<bool>("hasVibrator"); }

bool Vibration::HasAmplituideControl() {
    if (!EnsureVibrator() || SDKInt < kEffectApi) return false;
    return vibrator.Call<bool>("hasAmplitudeControl");
}

// Ignores the switches, so a looping waveform can still be stopped after vibration was turned off.
void Vibration::Cancel() {
    if (EnsureVibrator()) vibrator.Call("cancel");
}
