// The vibrator as a vibration layer meets it: paths by API level, settings, the record.
#include "BridgeFixture.h"

namespace {

using Strings = std::vector<std::string>;

// Levels 25 and 26 sit on either side of the switch to effects. The older call takes just the
// duration, so the amplitude of 128 is lost there; from 26 on it shows up in a one-step effect
// that does not repeat.
TEST_F(BridgeFixture, OneBuzzTakesThePathOfTheApiLevel) {
    struct Case {
        int api;
        std::string recorded;
    };
    const Case cases[] = {
        {19, "vibrate(40)"},
        {25, "vibrate(40)"},
        {26, "vibrate(VibrationEffect{timings [40], amplitudes [128], repeat -1})"},
        {33, "vibrate(VibrationEffect{timings [40], amplitudes [128], repeat -1})"},
    };
    for (const Case& c : cases) {
        // Configuring the device also empties the vibrator's record, so RecordText holds this
        // case's single call.
        AndroidDevice::Configure({.apiLevel = c.api});
        EXPECT_EQ(SdkInt(), c.api);
        Buzz(40, 128);
        EXPECT_EQ(RecordText(), Strings{c.recorded}) << "API " << c.api;
    }
    EXPECT_TRUE(log.Lines().empty());
}

// An absent class is reported once, with the level it needs, and then stays quiet. Code that asks
// it for several things still gets empty values for each without flooding the log.
TEST_F(BridgeFixture, VibrationEffectExistsFromApi26On) {
    AndroidDevice::Configure({.apiLevel = 25});
    JavaClass absent("android.os.VibrationEffect");
    EXPECT_FALSE(absent.Exists());
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].text,
              "android: class android.os.VibrationEffect not found (it needs API 26; the device runs API 25)");
    // Asking an absent class for more gives empty values and no more lines.
    EXPECT_EQ(absent.GetStatic<int>("DEFAULT_AMPLITUDE"), 0);
    EXPECT_TRUE(absent.CallStatic<JavaObject>("createOneShot", int64_t{10}, 100).IsNull());
    EXPECT_EQ(log.Lines().size(), 1u);

    AndroidDevice::Configure({.apiLevel = 26});
    // A new JavaClass, looked up after the phone was changed to API 26. The log still holds its
    // one old line, so the lookup added none.
    JavaClass present("android.os.VibrationEffect");
    EXPECT_TRUE(present.Exists());
    EXPECT_EQ(present.GetStatic<int>("DEFAULT_AMPLITUDE"), AndroidDevice::kDefaultAmplitude);
    EXPECT_EQ(log.Lines().size(), 1u);
}

// A method that came with a later level is reported with that level, unlike a name that does not
// exist at all.
TEST_F(BridgeFixture, EffectMethodsOfTheVibratorAreMissingBelowApi26) {
    AndroidDevice::Configure({.apiLevel = 25});
    JavaObject vibrator = VibratorService();
    EXPECT_FALSE(vibrator.Call<bool>("hasAmplitudeControl"));
    EXPECT_TRUE(log.Contains(
        "android.os.Vibrator has no method 'hasAmplitudeControl' (it needs API 26; the device runs API 25)"));
    // Below API 26 no overload takes a single object, so null matches nothing. With the effect
    // overload present, the same call goes through and is recorded, as
    // BadVibrateArgumentsAreReportedButStillRecorded shows.
    vibrator.Call("vibrate", JavaObject{});
    EXPECT_TRUE(log.Contains("no method android.os.Vibrator.vibrate(null); Vibrator has vibrate(long), "
                             "vibrate(long[], int) on this API level"));
    // Calls that never reached the vibrator are not in its record.
    EXPECT_TRUE(AndroidDevice::VibratorCalls().empty());
}

// Amplitude control is reported when both settings are on; a phone set up with control but no
// motor answers false to both questions.
TEST_F(BridgeFixture, SettingsDecideWhatTheVibratorReports) {
    struct Case {
        bool hasVibrator, hasAmplitudeControl;
        bool reportsVibrator, reportsAmplitude;
    };
    const Case cases[] = {
        {true, true, true, true},
        {true, false, true, false},
        {false, true, false, false},  // no motor, nothing to control
        {false, false, false, false},
    };
    for (const Case& c : cases) {
        AndroidDevice::Configure({.apiLevel = 30, .hasVibrator = c.hasVibrator, .hasAmplitudeControl = c.hasAmplitudeControl});
        JavaObject vibrator = VibratorService();
        EXPECT_EQ(vibrator.Call<bool>("hasVibrator"), c.reportsVibrator);
        EXPECT_EQ(vibrator.Call<bool>("hasAmplitudeControl"), c.reportsAmplitude);
    }
}

// Checks the record twice, as text and as typed values. Questions such as hasVibrator are recorded
// too, so they take up an index: the plain vibrate(25) is entry 1, the pattern is entry 2 and the
// effect is entry 3.
TEST_F(BridgeFixture, EveryVibratorCallIsRecordedWithItsArguments) {
    JavaObject vibrator = VibratorService();
    JavaClass effects("android.os.VibrationEffect");
    // Timings and amplitudes pair up: 0 ms off, 30 ms at 200, 60 ms off, 30 ms at 90. The last
    // argument is the index to repeat from, so the loop skips the first entry.
    JavaObject pulse = effects.CallStatic<JavaObject>("createWaveform", std::vector<int64_t>{0, 30, 60, 30},
                                                      std::vector<int>{0, 200, 0, 90}, 1);
    ASSERT_FALSE(pulse.IsNull());

    vibrator.Call<bool>("hasVibrator");
    vibrator.Call("vibrate", int64_t{25});
    vibrator.Call("vibrate", std::vector<int64_t>{0, 100, 50, 100}, -1);
    vibrator.Call("vibrate", pulse);
    vibrator.Call("cancel");

    EXPECT_EQ(RecordText(), (Strings{
                                "hasVibrator()",
                                "vibrate(25)",
                                "vibrate([0, 100, 50, 100], -1)",
                                "vibrate(VibrationEffect{timings [0, 30, 60, 30], amplitudes [0, 200, 0, 90], repeat 1})",
                                "cancel()",
                            }));
    const auto& calls = AndroidDevice::VibratorCalls();
    EXPECT_EQ(std::get<int64_t>(calls[1].args[0]), 25);
    EXPECT_EQ(std::get<std::vector<int64_t>>(calls[2].args[0]), (std::vector<int64_t>{0, 100, 50, 100}));
    // std::get needs the exact stored type: the repeat index is a Java int, while the timings are
    // longs.
    EXPECT_EQ(std::get<int32_t>(calls[2].args[1]), -1);
    const VibrationEffectData* data = AndroidDevice::EffectOf(std::get<JavaObject>(calls[3].args[0]));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(*data, (VibrationEffectData{{0, 30, 60, 30}, {0, 200, 0, 90}, 1}));
    // The vibrator is a valid object but not an effect, so there is no effect data to give.
    EXPECT_EQ(AndroidDevice::EffectOf(vibrator), nullptr);
    EXPECT_TRUE(log.Lines().empty());

    AndroidDevice::ClearVibratorCalls();
    EXPECT_TRUE(AndroidDevice::VibratorCalls().empty());
    // Clearing empties the record without stopping it; the next call is recorded again.
    vibrator.Call("cancel");
    EXPECT_EQ(AndroidDevice::VibratorCalls().size(), 1u);
    AndroidDevice::Configure({});
    EXPECT_TRUE(AndroidDevice::VibratorCalls().empty());
}

// A game played for hours pulses on every cash note: the record keeps the latest calls only,
// oldest first, and its memory stays put.
TEST_F(BridgeFixture, TheRecordKeepsTheLatestCallsAndStaysBounded) {
    // Each call carries its own number as the duration, so the kept entries show which calls they
    // were and in what order.
    JavaObject vibrator = VibratorService();
    const size_t cap = AndroidDevice::kRecordedCalls;
    for (int64_t ms = 1; ms <= int64_t(cap) * 5 + 7; ++ms) {
        vibrator.Call("vibrate", ms);
        // Checked after each call, so the record may not go over its limit even for a moment
        // between clean-ups.
        ASSERT_LE(AndroidDevice::VibratorCalls().size(), cap);
    }
    const auto& calls = AndroidDevice::VibratorCalls();
    // At least half the limit must remain, which leaves room for dropping old entries in batches
    // instead of one at a time.
    ASSERT_GE(calls.size(), cap / 2);
    EXPECT_EQ(std::get<int64_t>(calls.back().args[0]), int64_t(cap) * 5 + 7) << "the latest call is kept";
    // Steps of exactly 1 that end at the last call mean that the kept entries are the latest ones
    // without a gap.
    for (size_t i = 1; i < calls.size(); ++i)
        EXPECT_EQ(std::get<int64_t>(calls[i].args[0]), std::get<int64_t>(calls[i - 1].args[0]) + 1) << "in order";
}

// Effects the game let go of come round again, so the record must not share them: each
// entry shows what was passed at the time. One the caller still holds is never reused.
TEST_F(BridgeFixture, ReusedEffectsLeaveTheRecordAndHeldEffectsAlone) {
    JavaObject vibrator = VibratorService();
    JavaClass effects("android.os.VibrationEffect");
    // Each effect is a temporary that is gone when its statement ends, so its place may be used
    // for the next one. If the record merely pointed at it, all three entries could end up showing
    // 11 ms.
    for (int64_t ms : {7, 9, 11}) vibrator.Call("vibrate", effects.CallStatic<JavaObject>("createOneShot", ms, 100));
    EXPECT_EQ(RecordText(), (Strings{
                                "vibrate(VibrationEffect{timings [7], amplitudes [100], repeat -1})",
                                "vibrate(VibrationEffect{timings [9], amplitudes [100], repeat -1})",
                                "vibrate(VibrationEffect{timings [11], amplitudes [100], repeat -1})",
                            }));

    JavaObject held = effects.CallStatic<JavaObject>("createOneShot", int64_t{20}, 50);
    // Keeps all 20 effects in use at once, so that none of them may share data with another or
    // with `held`.
    std::vector<JavaObject> more;
    for (int i = 0; i < 20; ++i) more.push_back(effects.CallStatic<JavaObject>("createOneShot", int64_t{30 + i}, 60));
    for (const JavaObject& m : more) EXPECT_FALSE(m == held);
    ASSERT_NE(AndroidDevice::EffectOf(held), nullptr);
    EXPECT_EQ(*AndroidDevice::EffectOf(held), (VibrationEffectData{{20}, {50}, -1}));
    // Timings run from 30 to 49, so an effect that took over another's data shows a wrong number.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(AndroidDevice::EffectOf(more[size_t(i)])->timings, std::vector<int64_t>{30 + i}) << i;
}

// Without amplitudes the first timing is a pause: 10 ms off, 20 ms at the default strength, 30 ms
// off. A pattern meant to start at once therefore begins with a 0.
TEST_F(BridgeFixture, WaveformWithoutAmplitudesAlternatesOffAndOn) {
    JavaObject wave = JavaClass("android.os.VibrationEffect")
                          .CallStatic<JavaObject>("createWaveform", std::vector<int64_t>{10, 20, 30}, -1);
    const VibrationEffectData* data = AndroidDevice::EffectOf(wave);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->amplitudes, (std::vector<int>{0, AndroidDevice::kDefaultAmplitude, 0}));
    EXPECT_EQ(data->repeat, -1);
}

// Tries the limits from both sides. A one-shot needs a time above 0 and an amplitude of 1 to 255,
// or -1 for the default. A waveform is looser: single timings and amplitudes may be 0, as long as
// some timing is not. Its repeat index has to point into the pattern or be -1, so two timings
// allow -1, 0 and 1.
TEST_F(BridgeFixture, EffectsAreCheckedAsAndroidChecksThem) {
    JavaClass effects("android.os.VibrationEffect");
    using L = std::vector<int64_t>;
    using I = std::vector<int>;
    struct Case {
        // Run later from the loop, so that an error is logged after the log was cleared for its
        // case.
        std::function<JavaObject()> make;
        std::string error;  ///< empty: a valid effect
    };
    const Case cases[] = {
        {[&] { return effects.CallStatic<JavaObject>("createOneShot", int64_t{0}, 100); }, "timing must be > 0 (got 0)"},
        {[&] { return effects.CallStatic<JavaObject>("createOneShot", int64_t{10}, 0); }, "amplitude must be DEFAULT_AMPLITUDE or 1..255 (got 0)"},
        {[&] { return effects.CallStatic<JavaObject>("createOneShot", int64_t{10}, 256); }, "(got 256)"},
        {[&] { return effects.CallStatic<JavaObject>("createOneShot", int64_t{1}, 255); }, ""},
        {[&] { return effects.CallStatic<JavaObject>("createOneShot", int64_t{1}, -1); }, ""},
        {[&] { return effects.CallStatic<JavaObject>("createWaveform", L{10, 20}, I{1}, -1); }, "must be of equal length"},
        {[&] { return effects.CallStatic<JavaObject>("createWaveform", L{-1, 10}, -1); }, "timings must all be >= 0"},
        {[&] { return effects.CallStatic<JavaObject>("createWaveform", L{0, 0}, -1); }, "at least one timing must be non-zero"},
        {[&] { return effects.CallStatic<JavaObject>("createWaveform", L{10}, I{300}, -1); }, "amplitudes must all be"},
        {[&] { return effects.CallStatic<JavaObject>("createWaveform", L{10, 20}, 2); }, "repeat index 2 is outside -1..1"},
        {[&] { return effects.CallStatic<JavaObject>("createWaveform", L{10, 20}, -2); }, "repeat index -2"},
        {[&] { return effects.CallStatic<JavaObject>("createWaveform", L{0, 10}, I{0, 255}, 1); }, ""},
    };
    for (const Case& c : cases) {
        log.Clear();
        // A refused effect comes back as null along with one error, so callers can test IsNull
        // before passing it on.
        JavaObject effect = c.make();
        if (c.error.empty()) {
            EXPECT_FALSE(effect.IsNull());
            EXPECT_TRUE(log.Lines().empty()) << log.Lines()[0].text;
        } else {
            EXPECT_TRUE(effect.IsNull()) << c.error;
            ASSERT_EQ(log.Lines().size(), 1u) << c.error;
            // Compared as a part of the message, so the cases can name just the words that matter.
            EXPECT_NE(log.Lines()[0].text.find(c.error), std::string::npos) << log.Lines()[0].text;
        }
    }
}

// Here the types fit and just the values are wrong, so the call does reach the vibrator: it is
// recorded as passed, and the error is logged besides. A call with wrong types leaves no entry.
// The pattern has two timings, so index 2 is one past its end.
TEST_F(BridgeFixture, BadVibrateArgumentsAreReportedButStillRecorded) {
    JavaObject vibrator = VibratorService();
    vibrator.Call("vibrate", std::vector<int64_t>{0, 50}, 2);
    vibrator.Call("vibrate", JavaObject{});
    EXPECT_TRUE(log.Contains("repeat index 2 is outside the pattern of 2"));
    EXPECT_TRUE(log.Contains("the effect is null"));
    EXPECT_EQ(RecordText(), (Strings{"vibrate([0, 50], 2)", "vibrate(null)"}));
}

}  // namespace
