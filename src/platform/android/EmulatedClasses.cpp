// The classes of the emulated phone: just what a vibration layer reaches for. Behaviour
// (argument checks, what is missing below API 26) follows Android's own documentation.
#include "platform/android/JavaRuntime.h"
#include "platform/core/Log.h"

#include <algorithm>
#include <memory>
#include <span>

namespace {

using Args = std::span<const JavaValue>;

// Describes the phone's Java classes as tables of fields and methods backed by C++ functions. A
// caller gets the activity from getContext, asks its getSystemService for "vibrator", and makes
// effects through the VibrationEffect factories, which share MakeEffect's checks before NewEffect
// fills an instance. Vibrator calls move no motor: they go into AndroidDevice's record, and the
// device settings answer what the vibrator can do.
const char* const kActivity = "org.libsdl.app.SDLActivity";
const char* const kVibrator = "android.os.Vibrator";
const char* const kEffect = "android.os.VibrationEffect";
constexpr int kEffectApi = 26;  // VibrationEffect, vibrate(effect), hasAmplitudeControl()

// The static makes every getContext call hand out the same activity instance, as one running
// activity would be; Vibrator does likewise.
JavaObject Activity() {
    static JavaObject activity(std::make_shared<JavaInstance>(JavaInstance{kActivity, std::nullopt}));
    return activity;
}

JavaObject Vibrator() {
    static JavaObject vibrator(std::make_shared<JavaInstance>(JavaInstance{kVibrator, std::nullopt}));
    return vibrator;
}

JavaParam P(JavaType type, std::string className = {}) { return {type, std::move(className)}; }

// T must be the exact type held for the declared parameter, int64_t for Long and int32_t for Int,
// because std::get throws on a different one.
template <class T>
const T& Arg(Args args, size_t i) {
    return std::get<T>(args[i]);  // the runtime matched the signature before calling
}

// Android throws IllegalArgumentException here; we say why and hand back null.
JavaValue Refuse(const std::string& method, const std::string& why) {
    Log::Error("android: VibrationEffect." + method + ": " + why);
    return JavaObject{};
}

// Effects come from a few kept instances: the game asks for one on every cash pulse and lets
// it go right after vibrate(), so the same one comes round again instead of a new object
// each time. One still held elsewhere is never handed out twice.
JavaObject NewEffect(std::span<const int64_t> timings, std::span<const int> amplitudes, int repeat) {
    constexpr size_t kKept = 8;
    static std::vector<std::shared_ptr<JavaInstance>> kept = [] {
        std::vector<std::shared_ptr<JavaInstance>> v;
        v.reserve(kKept);
        return v;
    }();
    std::shared_ptr<JavaInstance> instance;
    // A count of 1 means that kept alone holds the instance. The loop variable has to stay a
    // reference, since a copy would raise the count to 2 and no instance would ever look free.
    for (const auto& k : kept)
        if (k.use_count() == 1) {
            instance = k;
            break;
        }
    if (!instance) {
        instance = std::make_shared<JavaInstance>();
        instance->className = kEffect;
        instance->effect.emplace();
        // With all eight kept instances in use, a ninth effect still gets an object, but it is not
        // kept and goes away with its last holder.
        if (kept.size() < kKept) kept.push_back(instance);
    }
    // A reused instance still carries its previous effect, so all three fields are overwritten.
    // assign keeps the room the arrays already have.
    VibrationEffectData& d = *instance->effect;
    d.timings.assign(timings.begin(), timings.end());
    d.amplitudes.assign(amplitudes.begin(), amplitudes.end());
    d.repeat = repeat;
    return JavaObject(std::move(instance));
}

JavaValue MakeEffect(const std::string& method, std::span<const int64_t> t, std::span<const int> a, int repeat) {
    // Lengths are compared first, so the later checks can take the timing count as the count of
    // both arrays. Two empty arrays pass here and are refused below for having no non-zero timing.
    if (t.size() != a.size()) return Refuse(method, "timing and amplitude arrays must be of equal length");
    if (std::any_of(t.begin(), t.end(), [](int64_t v) { return v < 0; }))
        return Refuse(method, "timings must all be >= 0");
    if (std::none_of(t.begin(), t.end(), [](int64_t v) { return v > 0; }))
        return Refuse(method, "at least one timing must be non-zero");
    if (std::any_of(a.begin(), a.end(), [](int v) { return v != AndroidDevice::kDefaultAmplitude && (v < 0 || v > 255); }))
        return Refuse(method, "amplitudes must all be DEFAULT_AMPLITUDE or between 0 and 255");
    // The cast to int matters: compared with an unsigned size, a repeat of -1 would become a huge
    // number and every play-once effect would be refused. Two timings allow -1, 0 and 1.
    if (repeat < -1 || repeat >= int(t.size()))
        return Refuse(method, "repeat index " + std::to_string(repeat) + " is outside -1.." +
                                  std::to_string(int(t.size()) - 1));
    return NewEffect(t, a, repeat);
}

JavaValue CreateOneShot(JavaInstance*, Args args) {
    int64_t ms = Arg<int64_t>(args, 0);
    int amplitude = Arg<int32_t>(args, 1);
    if (ms <= 0) return Refuse("createOneShot", "timing must be > 0 (got " + std::to_string(ms) + ")");
    // Amplitude 0 is refused here because MakeEffect would let it through: in a waveform it is a
    // pause, but a one-shot of 0 would be no vibration at all.
    if (amplitude != AndroidDevice::kDefaultAmplitude && (amplitude < 1 || amplitude > 255))
        return Refuse("createOneShot", "amplitude must be DEFAULT_AMPLITUDE or 1..255 (got " +
                                           std::to_string(amplitude) + ")");
    // The spans point at local variables, which is enough because NewEffect copies the values
    // before this returns.
    return MakeEffect("createOneShot", std::span(&ms, 1), std::span(&amplitude, 1), -1);
}

JavaValue CreateWaveform(JavaInstance*, Args args) {
    const auto& timings = Arg<std::vector<int64_t>>(args, 0);
    // Without amplitudes the timings alternate off and on at the default strength.
    std::vector<int> amplitudes(timings.size());
    // Even places are pauses and odd ones vibrate: timings 0, 30, 50, 20 get amplitudes 0, -1, 0,
    // -1, so the motor starts at once for 30 ms, rests 50 and runs 20 more.
    for (size_t i = 0; i < amplitudes.size(); ++i) amplitudes[i] = i % 2 ? AndroidDevice::kDefaultAmplitude : 0;
    return MakeEffect("createWaveform", timings, amplitudes, Arg<int32_t>(args, 1));
}

JavaValue CreateWaveformWithAmplitudes(JavaInstance*, Args args) {
    return MakeEffect("createWaveform", Arg<std::vector<int64_t>>(args, 0), Arg<std::vector<int32_t>>(args, 1),
                      Arg<int32_t>(args, 2));
}

// Every vibrator method lands in the device's record first, whatever it then does.
JavaMethod VibratorMethod(std::string name, std::vector<JavaParam> params, JavaType returns, int minApi,
                          std::function<JavaValue(Args)> run) {
    JavaMethod m;
    m.name = name;
    m.params = std::move(params);
    m.returns = returns;
    m.minApi = minApi;
    // The lambda owns its name and run, since the parameters are gone by the time a call comes in.
    m.run = [name, run = std::move(run)](JavaInstance*, Args args) {
        AndroidDevice::RecordVibratorCall(name, args);
        return run(args);
    };
    return m;
}

JavaValue Nothing(Args) { return {}; }

JavaValue VibratePattern(Args args) {
    const auto& pattern = Arg<std::vector<int64_t>>(args, 0);
    int repeat = Arg<int32_t>(args, 1);
    // A bad index is logged but the call is already in the record. A pattern of three takes -1 to
    // 2, and an empty one takes just -1.
    if (repeat < -1 || repeat >= int(pattern.size()))
        Log::Error("android: Vibrator.vibrate: repeat index " + std::to_string(repeat) +
                   " is outside the pattern of " + std::to_string(pattern.size()));
    return {};
}

JavaValue VibrateEffect(Args args) {
    // An effect that Refuse turned down arrives here as null, so one bad effect passed straight on
    // gives two error lines: the reason first, then this one.
    if (Arg<JavaObject>(args, 0).IsNull()) Log::Error("android: Vibrator.vibrate: the effect is null");
    return {};
}

std::vector<JavaClassDef> BuildClasses() {
    using T = JavaType;
    std::vector<JavaClassDef> classes;

    // SDL's activity hands out the running activity (a Context) through its static getContext().
    JavaClassDef activity{kActivity, 1, {}, {}, {}};
    activity.staticMethods.push_back(
        {"getContext", {}, T::Object, 1, [](JavaInstance*, Args) { return JavaValue(Activity()); }});
    activity.methods.push_back({"getSystemService", {P(T::String)}, T::Object, 1,
                                [](JavaInstance*, Args args) -> JavaValue {
                                    const std::string& service = Arg<std::string>(args, 0);
                                    // The name must match exactly; any other service logs an error
                                    // and gives a null object.
                                    if (service == "vibrator") return Vibrator();
                                    Log::Error("android: the emulated device has no system service '" + service + "'");
                                    return JavaObject{};
                                }});
    classes.push_back(std::move(activity));

    JavaClassDef version{"android.os.Build$VERSION", 1, {}, {}, {}};
    // The level is read from the settings at each access, not when the tables are built, so a
    // later Configure shows up without a rebuild.
    version.staticFields.push_back(
        {"SDK_INT", T::Int, [] { return JavaValue(int32_t(AndroidDevice::Settings().apiLevel)); }});
    classes.push_back(std::move(version));

    // Entries newer than level 1 are listed whatever the current level is, with the lowest level
    // they belong to beside them, so the same tables serve every configured device.
    JavaClassDef effect{kEffect, kEffectApi, {}, {}, {}};
    effect.staticFields.push_back(
        {"DEFAULT_AMPLITUDE", T::Int, [] { return JavaValue(int32_t(AndroidDevice::kDefaultAmplitude)); }});
    effect.staticMethods.push_back({"createOneShot", {P(T::Long), P(T::Int)}, T::Object, kEffectApi, CreateOneShot});
    // The two createWaveform entries share a name and differ in their parameters, so a call with
    // an amplitude array needs the three-parameter one.
    effect.staticMethods.push_back({"createWaveform", {P(T::LongArray), P(T::Int)}, T::Object, kEffectApi, CreateWaveform});
    effect.staticMethods.push_back({"createWaveform", {P(T::LongArray), P(T::IntArray), P(T::Int)}, T::Object,
                                    kEffectApi, CreateWaveformWithAmplitudes});
    classes.push_back(std::move(effect));

    JavaClassDef vibrator{kVibrator, 1, {}, {}, {}};
    // A plain duration gets no check of its own here; being recorded is all this overload does.
    vibrator.methods.push_back(VibratorMethod("vibrate", {P(T::Long)}, T::Void, 1, Nothing));
    vibrator.methods.push_back(VibratorMethod("vibrate", {P(T::LongArray), P(T::Int)}, T::Void, 1, VibratePattern));
    vibrator.methods.push_back(VibratorMethod("vibrate", {P(T::Object, kEffect)}, T::Void, kEffectApi, VibrateEffect));
    vibrator.methods.push_back(VibratorMethod("hasVibrator", {}, T::Boolean, 1, [](Args) {
        return JavaValue(AndroidDevice::Settings().hasVibrator);
    }));
    vibrator.methods.push_back(
        VibratorMethod("hasAmplitudeControl", {}, T::Boolean, kEffectApi, [](Args) {
            const auto& s = AndroidDevice::Settings();
            // Both settings must be true, so a device configured with amplitude control but no
            // vibrator answers false.
            return JavaValue(s.hasVibrator && s.hasAmplitudeControl);
        }));
    vibrator.methods.push_back(VibratorMethod("cancel", {}, T::Void, 1, Nothing));
    classes.push_back(std::move(vibrator));
    return classes;
}

}  // namespace

const std::vector<JavaClassDef>& EmulatedClasses() {
    // Built on the first call and const from then on, so references and pointers to its entries
    // stay good for the rest of the run.
    static const std::vector<JavaClassDef> classes = BuildClasses();
    return classes;
}
