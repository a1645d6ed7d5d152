#pragma once
// The phone the Java bridge talks to when there is no phone: its API level and vibrator
// come from settings, and it remembers every call made on its vibrator so tests (and a
// curious developer at the desktop) can see what the game asked the motor to do.
#include "platform/android/JavaObject.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct AndroidDeviceSettings {
    int apiLevel = 33;                ///< Build.VERSION.SDK_INT, >= 1
    bool hasVibrator = true;          ///< Vibrator.hasVibrator()
    bool hasAmplitudeControl = true;  ///< Vibrator.hasAmplitudeControl() (API 26+), needs a vibrator
};

/// What a VibrationEffect holds, the way Android keeps it: a one-shot is one timing and
/// one amplitude.
struct VibrationEffectData {
    std::vector<int64_t> timings;  ///< milliseconds, each >= 0, alternating off/on for waveforms
    std::vector<int> amplitudes;   ///< 0..255 per timing, or -1 (DEFAULT_AMPLITUDE)
    int repeat = -1;               ///< index to loop back to, -1 = play once
    bool operator==(const VibrationEffectData&) const = default;
};

struct VibratorCall {
    std::string method;            ///< "vibrate", "cancel", "hasVibrator", "hasAmplitudeControl"
    /// as passed; an object is the record's own copy of it, so the record keeps nothing of
    /// the game's alive
    std::vector<JavaValue> args;
    /// "vibrate(40)", "vibrate(VibrationEffect{timings [0, 30], amplitudes [0, 128], repeat -1})"
    std::string Text() const;
};

class AndroidDevice {
public:
    static constexpr int kDefaultAmplitude = -1;  ///< VibrationEffect.DEFAULT_AMPLITUDE

    /// A fresh device with these settings; the record of vibrator calls starts empty.
    static void Configure(const AndroidDeviceSettings& settings);
    static const AndroidDeviceSettings& Settings();

    /// The latest vibrator calls, oldest first: at most kRecordedCalls of them, so a game
    /// played for hours on the emulated device (every cash pulse is a call) keeps its memory.
    /// The record is a ring whose entries are written over in place once it is full, so a
    /// call costs no allocation then; this hands out a copy in order.
    static constexpr size_t kRecordedCalls = 1024;
    static std::vector<VibratorCall> VibratorCalls();
    static void ClearVibratorCalls();
    /// The record of one call, as added by the device's vibrator.
    static void RecordVibratorCall(std::string_view method, std::span<const JavaValue> args);

    /// The contents of a VibrationEffect object; null for anything else.
    static const VibrationEffectData* EffectOf(const JavaObject& object);
};
