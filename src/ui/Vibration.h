#pragma once
// Short haptic pulses through the phone's vibrator service, reached over the Java bridge
// the same way on a phone and on the emulated device. The game sends its small "that
// worked" buzzes through CreateOneShot; every pulse obeys both vibration switches, the
// gear menu's (Setting::IsVibrating) and the shared settings panel's
// (SharedUI::Settings::IsVibrationOn).
//
// Place one in the first scene: it keeps itself across level changes and looks up the
// vibrator each time it is enabled.
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/android/JavaClass.h"
#include "platform/android/JavaObject.h"
#include "platform/core/Behaviour.h"

class Vibration : public Behaviour {
    COFFEE_COMPONENT(Vibration, Behaviour)

    static inline std::optional<JavaClass> sdlActivity;           ///< SDL's activity class, only used to reach the activity
    static inline JavaObject vibrator;                            ///< android.os.Vibrator service
    static inline JavaObject currentActivity;                     ///< the running activity
    static inline std::optional<JavaClass> vibrationEffectClass;  ///< API 26+ only
    static inline int defaultAmplitude = -1;                      ///< VibrationEffect.DEFAULT_AMPLITUDE
    static constexpr float MinTimeDelta = 0.15f;                  ///< seconds between gated pulses
    static inline float PreTime = 0;                              ///< game time of the last gated pulse, seconds
    static inline int SDKInt = 0;                                 ///< the device's API level

    /// A pulse of `milliseconds` (> 0) at the device's default strength.
    static void CreateOneShot(int64_t milliseconds);
    /// A pulse of `milliseconds` (> 0) at `amplitude` (1..255, or defaultAmplitude); below
    /// API 26 the strength cannot be chosen and the plain duration call is used.
    static void CreateOneShot(int64_t milliseconds, int amplitude);
    /// As CreateOneShot, but at most one pulse per MinTimeDelta of game time; pulses asked
    /// for sooner are dropped. Amplitude is clamped to 1..255.
    static void CreateOneShotControlled(int64_t milliseconds, int Amplitude);
    /// Off/on timings in milliseconds; `repeat` is the index to loop back to, -1 = once.
    static void CreateWaveform(const std::vector<int64_t>& timings, int repeat);
    /// As above with a strength (0..255) per timing.
    static void CreateWaveform(const std::vector<int64_t>& timings, const std::vector<int>& amplitudes, int repeat);
    static bool HasVibrator();
    static bool HasAmplituideControl();
    static void Cancel();
    static bool isAndroid() { return true; }

    void Awake() override;
    void OnEnable() override;

private:
    // Finds the activity, the vibrator and the API level; also run on first use, so a
    // pulse asked for before any Vibration object was enabled still reaches the motor.
    static void SetUp();
    static bool SwitchesOn();
    static bool EnsureVibrator();
};
