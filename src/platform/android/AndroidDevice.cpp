#include "platform/android/AndroidDevice.h"

#include "platform/android/JavaRuntime.h"
#include "platform/core/Log.h"

namespace {
struct DeviceState {
    AndroidDeviceSettings settings;
    std::vector<VibratorCall> calls;
};
DeviceState& State() {
    static DeviceState state;
    return state;
}
}  // namespace

std::string VibratorCall::Text() const {
    std::string out = method + "(";
    for (size_t i = 0; i < args.size(); ++i) out += (i ? ", " : "") + JavaValueText(args[i]);
    return out + ")";
}

void AndroidDevice::Configure(const AndroidDeviceSettings& settings) {
    DeviceState& s = State();
    s = DeviceState{};
    s.settings = settings;
    if (settings.apiLevel < 1) {
        Log::Error("android: API level " + std::to_string(settings.apiLevel) + " does not exist; using 1");
        s.settings.apiLevel = 1;
    }
}

const AndroidDeviceSettings& AndroidDevice::Settings() { return State().settings; }
const std::vector<VibratorCall>& AndroidDevice::VibratorCalls() { return State().calls; }
void AndroidDevice::ClearVibratorCalls() { State().calls.clear(); }
void AndroidDevice::RecordVibratorCall(VibratorCall call) {
    std::vector<VibratorCall>& calls = State().calls;
    // The older half goes at once, so trimming costs nothing per call on average.
    if (calls.size() >= kRecordedCalls) calls.erase(calls.begin(), calls.begin() + long(kRecordedCalls / 2));
    calls.push_back(std::move(call));
}

const VibrationEffectData* AndroidDevice::EffectOf(const JavaObject& object) {
    if (object.IsNull() || !object.Instance()->effect) return nullptr;
    return &*object.Instance()->effect;
}
