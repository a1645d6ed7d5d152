// Lookups on the bridge: exact signatures as JNI wants them, unknown names, null objects.
#include "BridgeFixture.h"

namespace {

// Calls the emulated phone's Java classes by name and checks what comes back and what is logged.
// JavaClass and JavaObject look up a method or field by name and exact types; a lookup that fails
// logs an error, returns an empty value and does not reach the device, so the vibrator's record
// stays empty. The fixture sets up the phone afresh for each test, and its log capture is what the
// error checks read. This first test covers identity: fetching a thing twice gives equal objects,
// and a null object has an empty class name.
TEST_F(BridgeFixture, ObjectsAreTheSameEachTimeTheyAreFetched) {
    JavaClass sdl("org.libsdl.app.SDLActivity");
    JavaObject a = sdl.CallStatic<JavaObject>("getContext");
    JavaObject b = sdl.CallStatic<JavaObject>("getContext");
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.ClassName(), "org.libsdl.app.SDLActivity");
    EXPECT_EQ(VibratorService(), VibratorService());
    EXPECT_EQ(VibratorService().ClassName(), "android.os.Vibrator");
    EXPECT_NE(a, JavaObject{});
    EXPECT_EQ(JavaObject{}.ClassName(), "");
}

// Types are not converted on the way to Java. A plain 30 is an int and finds no vibrate(int),
// though a long would have worked; the error lists the signatures that exist. The int array and
// the activity object fail in the same way.
TEST_F(BridgeFixture, ArgumentsNeedTheExactJavaTypes) {
    JavaObject vibrator = VibratorService();
    vibrator.Call("vibrate", 30);  // an int, where Java wants a long
    EXPECT_TRUE(log.Contains("no method android.os.Vibrator.vibrate(int); Vibrator has vibrate(long), "
                             "vibrate(long[], int), vibrate(VibrationEffect)"));
    vibrator.Call("vibrate", std::vector<int>{0, 30}, -1);
    EXPECT_TRUE(log.Contains("vibrate(int[], int)"));
    vibrator.Call("vibrate", JavaClass("org.libsdl.app.SDLActivity").CallStatic<JavaObject>("getContext"));
    EXPECT_TRUE(log.Contains("vibrate(SDLActivity)"));
    EXPECT_TRUE(AndroidDevice::VibratorCalls().empty());

    // Every C++ spelling of a Java long works.
    log.Clear();
    // On some platforms int64_t is long and on others long long. These are different C++ types
    // even at the same size, so both must map to the Java long.
    vibrator.Call("vibrate", 30LL);
    vibrator.Call("vibrate", int64_t{31});
    vibrator.Call("vibrate", std::vector<long long>{0, 32}, 0);
    JavaObject activity = JavaClass("org.libsdl.app.SDLActivity").CallStatic<JavaObject>("getContext");
    EXPECT_FALSE(activity.Call<JavaObject>("getSystemService", std::string("vibrator")).IsNull());
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(RecordText(), (std::vector<std::string>{"vibrate(30)", "vibrate(31)", "vibrate([0, 32], 0)"}));
}

// JNI makes the return type part of a method's signature, so asking for the wrong one is a failed
// lookup and not a conversion. That includes calling a boolean method for no result, as the second
// case does: hasVibrator has to be called as Call<bool> even if the answer is thrown away.
TEST_F(BridgeFixture, ReturnAndFieldTypesMustMatch) {
    JavaObject vibrator = VibratorService();
    EXPECT_EQ(vibrator.Call<int>("hasVibrator"), 0);
    EXPECT_TRUE(log.Contains("android.os.Vibrator.hasVibrator() returns boolean, but was called for int"));
    vibrator.Call("hasVibrator");
    EXPECT_TRUE(log.Contains("returns boolean, but was called for void"));
    EXPECT_FALSE(vibrator.Call<bool>("cancel"));
    EXPECT_TRUE(log.Contains("cancel() returns void, but was called for boolean"));

    JavaClass version("android.os.Build$VERSION");
    // A field read with the wrong width gives 0 and not the API level, so code that ignores the
    // log would take the phone for a very old one.
    EXPECT_EQ(version.GetStatic<int64_t>("SDK_INT"), 0);
    EXPECT_TRUE(log.Contains("android.os.Build$VERSION.SDK_INT is int, but was read as long"));
    EXPECT_TRUE(version.GetStatic<JavaObject>("SDK_INT").IsNull());
    // One line per mismatch: two for hasVibrator, one for cancel and two for SDK_INT.
    EXPECT_EQ(log.Lines().size(), 5u);
    // The call that only hit the wrong return type never reached the vibrator.
    EXPECT_TRUE(AndroidDevice::VibratorCalls().empty());
}

// Covers each kind of failed lookup: class, field, static method, method, system service and null
// object. Each must log exactly one error, so a missing class does not also complain about the
// field asked of it.
TEST_F(BridgeFixture, UnknownNamesAreReportedAndGiveEmptyValues) {
    struct Case {
        std::function<void()> run;
        std::string error;
    };
    // The calls are wrapped in functions so that each runs after the log has been cleared for it.
    const Case cases[] = {
        {[] { EXPECT_EQ(JavaClass("com.example.Missing").GetStatic<int>("X"), 0); },
         "android: class com.example.Missing not found"},
        {[] { EXPECT_EQ(JavaClass("android.os.Build$VERSION").GetStatic<int>("SDK"), 0); },
         "android: android.os.Build$VERSION has no static field 'SDK'"},
        {[] { EXPECT_TRUE(JavaClass("android.os.VibrationEffect").CallStatic<JavaObject>("createPulse", 1).IsNull()); },
         "android: android.os.VibrationEffect has no static method 'createPulse'"},
        {[] { VibratorService().Call("vibrateHarder", int64_t{10}); },
         "android: android.os.Vibrator has no method 'vibrateHarder'"},
        {[] { EXPECT_TRUE(VibratorService().Call<JavaObject>("getSystemService", "vibrator").IsNull()); },
         "android: android.os.Vibrator has no method 'getSystemService'"},
        {[] {
             // Asked of the real activity, so the method is found and the unknown service name is
             // what fails. The case before asks the vibrator, which has no such method.
             JavaObject activity = JavaClass("org.libsdl.app.SDLActivity").CallStatic<JavaObject>("getContext");
             EXPECT_TRUE(activity.Call<JavaObject>("getSystemService", "location").IsNull());
         },
         "android: the emulated device has no system service 'location'"},
        {[] { EXPECT_FALSE(JavaObject{}.Call<bool>("hasVibrator")); },
         "android: hasVibrator() called on a null object"},
    };
    for (const Case& c : cases) {
        log.Clear();
        c.run();
        // Stops here on a wrong count, since the lines below read the first entry.
        ASSERT_EQ(log.Lines().size(), 1u) << c.error;
        EXPECT_EQ(log.Lines()[0].level, Log::Level::Error);
        EXPECT_EQ(log.Lines()[0].text, c.error);
    }
    EXPECT_TRUE(AndroidDevice::VibratorCalls().empty());
}

// The level is corrected when the device is configured, so SDK_INT reads back 1 and agrees with
// the logged message.
TEST_F(BridgeFixture, ImpossibleApiLevelsAreCorrected) {
    AndroidDevice::Configure({.apiLevel = 0});
    EXPECT_TRUE(log.Contains("API level 0 does not exist; using 1"));
    EXPECT_EQ(SdkInt(), 1);
}

// Strings are quoted and objects print their class name bare, so the text "vibrator" and a
// vibrator object cannot be confused in a log. An empty value reads "void", which keeps it apart
// from a null object.
TEST_F(BridgeFixture, ValuesReadWellInLogs) {
    EXPECT_EQ(JavaValueText(JavaValue{}), "void");
    EXPECT_EQ(JavaValueText(true), "true");
    EXPECT_EQ(JavaValueText(int32_t{-1}), "-1");
    EXPECT_EQ(JavaValueText(std::string("vibrator")), "\"vibrator\"");
    EXPECT_EQ(JavaValueText(std::vector<int32_t>{}), "[]");
    EXPECT_EQ(JavaValueText(JavaObject{}), "null");
    EXPECT_EQ(JavaValueText(VibratorService()), "android.os.Vibrator");
    EXPECT_EQ(TypeOf(std::vector<int64_t>{1}), JavaType::LongArray);
    EXPECT_EQ(JavaTypeName(JavaType::IntArray), "int[]");
}

}  // namespace
