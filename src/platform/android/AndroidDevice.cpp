/*
 * Keeps the emulated phone's settings and its record of vibrator calls in one function-local
 * static. New calls are appended until the ring holds kRecordedCalls; from then on each overwrites
 * the oldest entry, and VibratorCalls puts the ring back into time order.
 */
#include "platform/android/AndroidDevice.h"

#include "platform/android/JavaRuntime.h"
#include "platform/core/Log.h"

namespace {
struct DeviceState {
    AndroidDeviceSettings settings;
    std::vector<VibratorCall> ring;  // grows to kRecordedCalls, then is written over
    size_t next = 0;                 // where the next call goes once the ring is full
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
std::vector<VibratorCall> AndroidDevice::VibratorCalls() {
    const DeviceState& s = State();
    // next stays 0 until the ring is full, so a part-filled ring is copied whole here and the
    // insert below adds nothing. In a full ring with next at 3, entries 3 to 1023 come first, then
    // 0 to 2.
    std::vector<VibratorCall> out(s.ring.begin() + long(s.next), s.ring.end());
    out.insert(out.end(), s.ring.begin(), s.ring.begin() + long(s.next));
    return out;
}

void AndroidDevice::ClearVibratorCalls() {
    State().ring.clear();
    // next must go back with the ring: left at 3 over an empty ring, VibratorCalls would start its
    // copy past the end.
    State().next = 0;
}

namespace {
// Copies a value into a record entry, reusing what the entry already holds: its arrays keep
// their room and an object copy the entry alone owns is filled in place.
void Keep(JavaValue& into, const JavaValue& value) {
    const JavaObject* object = std::get_if<JavaObject>(&value);
    if (!object || object->IsNull()) {
        into = value;
        return;
    }
    const JavaObject* held = std::get_if<JavaObject>(&into);
    // A use count above 1 means someone else, such as a list handed out earlier, still shares this
    // instance. A new one is made then, so that their record does not change under them.
    if (!held || held->IsNull() || held->Instance().use_count() > 1)
        into = JavaObject(std::make_shared<JavaInstance>());
    *std::get<JavaObject>(into).Instance() = *object->Instance();
}
}  // namespace

void AndroidDevice::RecordVibratorCall(std::string_view method, std::span<const JavaValue> args) {
    DeviceState& s = State();
    VibratorCall* entry;
    if (s.ring.capacity() < kRecordedCalls) s.ring.reserve(kRecordedCalls);
    if (s.ring.size() < kRecordedCalls) {
        entry = &s.ring.emplace_back();
    } else {
        entry = &s.ring[s.next];
        s.next = (s.next + 1) % kRecordedCalls;
    }
    entry->method.assign(method);
    entry->args.resize(args.size());
    for (size_t i = 0; i < args.size(); ++i) Keep(entry->args[i], args[i]);
}

const VibrationEffectData* AndroidDevice::EffectOf(const JavaObject& object) {
    // The result points into the object's own instance, so it lasts no longer than that instance
    // and shows new contents if the instance is refilled.
    if (object.IsNull() || !object.Instance()->effect) return nullptr;
    return &*object.Instance()->effect;
}
