// Haptic pulses as the vibrator sees them: the legacy and effect paths by API level,
// waveforms, queries, both switches and the 0.15 s gate.
#include <cstdint>
#include <functional>

#include "HapticsFixture.h"
#include "ui/SharedUI/Settings.h"

namespace {

// Checks haptics end to end: a test sets up a device of a given API level, calls the static pulse
// functions, then compares the exact text of the calls that reached the vibrator with what that
// level should get. Log lines serve as a second witness of which path ran. Since the pulse
// functions keep static state, tests that cover several devices call ResetEngine before setting up
// the next one. Time moves only through Frames, at 60 frames to the second, which makes the gate's
// timing exact.
class VibrationTest : public HapticsFixture {};

// The text a 25 ms pulse leaves on the effect path. The amplitude of -1 stands for the device's
// default strength, and the repeat of -1 means play once.
const char* kDefaultShot25 = "vibrate(VibrationEffect{timings [25], amplitudes [-1], repeat -1})";

TEST_F(VibrationTest, OneShotTakesTheLegacyCallBelowApi26AndTheDefaultAmplitudeEffectFrom26) {
    struct Case {
        int api;
        const char* recorded;
        bool effectPath;
    };
    // The rows sit on both sides of the switch: 25 is the last level with the plain call and 26
    // the first with effects.
    const Case cases[] = {{21, "vibrate(25)", false},
                          {25, "vibrate(25)", false},
                          {26, kDefaultShot25, true},
                          {33, kDefaultShot25, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("API " + std::to_string(c.api));
        ResetEngine();
        // The counts below are per row, so lines logged by the previous row must go first.
        log.Clear();
        Phone(c.api);
        EXPECT_EQ(Vibration::SDKInt, c.api);
        EXPECT_EQ(Vibration::vibrationEffectClass.has_value(), c.effectPath);
        Vibration::CreateOneShot(25);
        EXPECT_EQ(Record(), Strings{c.recorded});
        EXPECT_EQ(log.Count("Call with default amp"), 1);
        EXPECT_EQ(log.Count("got sdk"), c.effectPath ? 1 : 0);
        // Below 26 the effect class is never asked for, so the device reports nothing missing.
        for (const Log::Line& l : log.Lines()) EXPECT_NE(l.level, Log::Level::Error) << l.text;
    }
}

TEST_F(VibrationTest, OneShotWithAnAmplitudeUsesItWhereTheDeviceCan) {
    Phone(25);
    Vibration::CreateOneShot(40, 128);
    EXPECT_EQ(Record(), Strings{"vibrate(40)"});
    // This also keeps the log free of that line, so the count of 1 after the second device belongs
    // to API 26 alone.
    EXPECT_FALSE(log.Contains("got sdk"));

    ResetEngine();
    Phone(26);
    Vibration::CreateOneShot(40, 128);
    EXPECT_EQ(Record(), Strings{"vibrate(VibrationEffect{timings [40], amplitudes [128], repeat -1})"});
    EXPECT_EQ(log.Count("got sdk"), 1);
    EXPECT_FALSE(log.Contains("Call with default amp"));
}

TEST_F(VibrationTest, RefusedPulsesSayWhyAndNeverReachTheMotor) {
    Phone(30);
    Vibration::CreateOneShot(0);
    Vibration::CreateOneShot(-5, 100);
    // Zero and a negative duration are both refused, one through each overload, hence two lines.
    EXPECT_EQ(log.Count("Vibration: a pulse needs a duration above 0 ms"), 2);
    // An amplitude the device refuses: its own error, and no vibrate(null) after it.
    log.Clear();
    Vibration::CreateOneShot(30, 300);
    EXPECT_TRUE(log.Contains("amplitude must be DEFAULT_AMPLITUDE or 1..255"));
    EXPECT_FALSE(log.Contains("the effect is null"));
    // The record was not emptied along the way, so this covers all three refused calls.
    EXPECT_TRUE(Record().empty());
}

TEST_F(VibrationTest, WaveformsFollowTheApiLevel) {
    // Timings alternate between waiting and buzzing, starting with a wait: 0 ms off, 30 on, 60
    // off, 30 on.
    const std::vector<int64_t> timings{0, 30, 60, 30};
    const std::vector<int> amplitudes{0, 200, 0, 90};
    Phone(25);
    Vibration::CreateWaveform(timings, -1);
    // The last argument is the index in the timings to loop from, or -1 for no loop; here 1 skips
    // the opening wait on each repeat. Below 26 the amplitudes are dropped.
    Vibration::CreateWaveform(timings, amplitudes, 1);
    EXPECT_EQ(Record(), (Strings{"vibrate([0, 30, 60, 30], -1)", "vibrate([0, 30, 60, 30], 1)"}));

    ResetEngine();
    Phone(29);
    Vibration::CreateWaveform(timings, -1);
    Vibration::CreateWaveform(timings, amplitudes, 1);
    // Without amplitudes of its own, the waveform gets 0 for the waits (indexes 0 and 2) and the
    // default -1 for the buzzes (1 and 3).
    EXPECT_EQ(Record(),
              (Strings{"vibrate(VibrationEffect{timings [0, 30, 60, 30], amplitudes [0, -1, 0, -1], repeat -1})",
                       "vibrate(VibrationEffect{timings [0, 30, 60, 30], amplitudes [0, 200, 0, 90], repeat 1})"}));
}

TEST_F(VibrationTest, QueriesAskTheVibratorOnlyWhereTheMethodExists) {
    struct Case {
        int api;
        bool hasVibrator, hasAmplitudeControl;
        bool expectVibrator, expectAmplitude;
        Strings recorded;
    };
    // The first row has amplitude control on the device yet expects false, because API 25 lacks
    // the method to ask. The last row shows the two answers are independent: no vibrator, but
    // amplitude control still reported.
    const Case cases[] = {
        {25, true, true, true, false, {"hasVibrator()", "cancel()"}},
        {26, true, true, true, true, {"hasVibrator()", "hasAmplitudeControl()", "cancel()"}},
        {26, true, false, true, false, {"hasVibrator()", "hasAmplitudeControl()", "cancel()"}},
        {31, false, true, false, false, {"hasVibrator()", "hasAmplitudeControl()", "cancel()"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("API " + std::to_string(c.api));
        ResetEngine();
        Phone(c.api, c.hasVibrator, c.hasAmplitudeControl);
        EXPECT_EQ(Vibration::HasVibrator(), c.expectVibrator);
        EXPECT_EQ(Vibration::HasAmplituideControl(), c.expectAmplitude);
        // Cancel closes the record, so the comparison also proves that no further query slipped in
        // before it.
        Vibration::Cancel();
        EXPECT_EQ(Record(), c.recorded);
    }
    EXPECT_TRUE(Vibration::isAndroid());
}

TEST_F(VibrationTest, EachSwitchOffBlocksEveryKindOfPulse) {
    struct Case {
        const char* name;
        bool gearMenu;
        bool sharedPanel;
    };
    const Case cases[] = {{"gear menu off", false, true}, {"shared panel off", true, false}, {"both off", false, false}};
    const std::function<void()> pulses[] = {
        [] { Vibration::CreateOneShot(25); },
        [] { Vibration::CreateOneShot(25, 90); },
        [] { Vibration::CreateOneShotControlled(25, 90); },
        [] { Vibration::CreateWaveform({0, 20}, -1); },
        [] { Vibration::CreateWaveform({0, 20}, {0, 80}, -1); },
    };
    for (int api : {25, 33}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", API " + std::to_string(api));
            ResetEngine();
            Prefs::UseMemory();
            Phone(api);
            // 30 frames are 0.5 s, well over 0.15 s, so the controlled pulse can be held back only
            // by a switch and not by the gate.
            Frames(30);  // past the gate's first window
            Setting::IsVibrating = c.gearMenu;
            SharedUI::Settings::SetVibrationOn(c.sharedPanel);
            for (const auto& pulse : pulses) pulse();
            EXPECT_TRUE(Record().empty());
            EXPECT_FALSE(log.Contains("Call with default amp"));
            // Stopping the motor is never blocked.
            Vibration::Cancel();
            EXPECT_EQ(Record(), Strings{"cancel()"});
        }
    }
    // With both back on, pulses go out again at once.
    Setting::IsVibrating = true;
    SharedUI::Settings::SetVibrationOn(true);
    Vibration::CreateOneShot(25);
    // The record still holds the last row's cancel(), so only its final entry is compared.
    EXPECT_EQ(Record().back(), kDefaultShot25);
}

TEST_F(VibrationTest, ControlledPulsesAreAtLeastMinTimeDeltaApart) {
    Phone(33);
    const char* shot = "vibrate(VibrationEffect{timings [30], amplitudes [90], repeat -1})";
    // PreTime starts at 0: the first 0.15 s of game time count as just after a pulse.
    Vibration::CreateOneShotControlled(30, 90);
    Frames(8);  // 0.133 s
    Vibration::CreateOneShotControlled(30, 90);
    EXPECT_TRUE(Record().empty());

    Frames(4);  // 0.2 s
    Vibration::CreateOneShotControlled(30, 90);
    EXPECT_EQ(Record(), Strings{shot});
    EXPECT_FLOAT_EQ(Vibration::PreTime, Time::GameTime());

    // If this drop restarted the wait, the pulse four frames later would come only 0.067 s after
    // it and be refused.
    Frames(5);  // 0.083 s later: dropped, and the drop does not restart the wait
    Vibration::CreateOneShotControlled(30, 90);
    EXPECT_EQ(Record().size(), 1u);
    Frames(3);  // 0.133 s after the pulse
    Vibration::CreateOneShotControlled(30, 90);
    EXPECT_EQ(Record().size(), 1u);
    // 5 + 3 + 1 frames make 9/60 = 0.15 s, so the limit itself lets a pulse through.
    Frames(1);  // exactly 0.15 s after it
    Vibration::CreateOneShotControlled(30, 90);
    EXPECT_EQ(Record(), (Strings{shot, shot}));

    // A pulse blocked by a switch does not use up the gate either.
    Frames(9);
    Setting::IsVibrating = false;
    Vibration::CreateOneShotControlled(30, 90);
    Setting::IsVibrating = true;
    // No frame passes between the two calls; had the blocked one moved PreTime, this one would be
    // 0 s after it and dropped.
    Vibration::CreateOneShotControlled(30, 90);
    EXPECT_EQ(Record().size(), 3u);
}

TEST_F(VibrationTest, ControlledPulsesClampTheirAmplitude) {
    Phone(33);
    // 10 frames are 0.167 s, enough to open the gate before each pulse.
    Frames(10);
    Vibration::CreateOneShotControlled(30, 0);
    Frames(10);
    // Out-of-range strengths are pulled to 1 or 255 here, whereas CreateOneShot refuses 300 with
    // an error.
    Vibration::CreateOneShotControlled(30, 999);
    EXPECT_EQ(Record(), (Strings{"vibrate(VibrationEffect{timings [30], amplitudes [1], repeat -1})",
                                 "vibrate(VibrationEffect{timings [30], amplitudes [255], repeat -1})"}));

    // The old API has no strength to clamp, only the duration.
    ResetEngine();
    Phone(23);
    Frames(10);
    Vibration::CreateOneShotControlled(30, -7);
    EXPECT_EQ(Record(), Strings{"vibrate(30)"});
}

TEST_F(VibrationTest, SurvivesLevelChangesAndLooksTheDeviceUpAgainWhenEnabled) {
    GameObject* go = Phone(25);
    EXPECT_TRUE(go->dontDestroyOnLoad_);
    Frames(12);
    Vibration::CreateOneShotControlled(20, 50);
    EXPECT_GT(Vibration::PreTime, 0.0f);

    go->SetActive(false);
    // The device changes while the object is inactive, so the new level can be picked up only by
    // the enabling that follows.
    AndroidDevice::Configure({34, true, true});
    go->SetActive(true);
    EXPECT_EQ(Vibration::SDKInt, 34);
    EXPECT_EQ(Vibration::defaultAmplitude, AndroidDevice::kDefaultAmplitude);
    EXPECT_EQ(Vibration::PreTime, 0.0f);
    Vibration::CreateOneShot(25);
    // The 20 ms pulse sent at API 25 is no longer in the record by now.
    EXPECT_EQ(Record(), Strings{kDefaultShot25});
}

TEST_F(VibrationTest, APulseBeforeAnyVibrationObjectStillReachesTheMotor) {
    // Only the device is configured, without Phone, so the pulse itself has to look up the
    // activity and the vibrator.
    AndroidDevice::Configure({26, true, true});
    Vibration::CreateOneShot(25);
    EXPECT_EQ(Record(), Strings{kDefaultShot25});
    EXPECT_EQ(Vibration::currentActivity.ClassName(), "org.libsdl.app.SDLActivity");
    EXPECT_EQ(Vibration::vibrator.ClassName(), "android.os.Vibrator");
}

TEST_F(VibrationTest, ADeviceWithoutAVibratorTakesTheCallsQuietly) {
    Phone(33, false, false);
    Vibration::CreateOneShot(25);
    Vibration::CreateWaveform({0, 10}, -1);
    // Both calls are still handed over; a missing vibrator does not stop them on the way.
    EXPECT_EQ(Record().size(), 2u);
    EXPECT_FALSE(Vibration::HasVibrator());
    for (const Log::Line& l : log.Lines()) EXPECT_NE(l.level, Log::Level::Error) << l.text;
}

}  // namespace
