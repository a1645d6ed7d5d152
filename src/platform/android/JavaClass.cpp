#include "platform/android/JavaClass.h"

#include "platform/android/JavaRuntime.h"

JavaClass::JavaClass(std::string name) : name_(std::move(name)), exists_(JavaRuntime::FindClass(name_, true)) {}

// The class is looked up again on every use: the device may have been configured anew
// since (tests switch API levels), and a class that vanished reads as empty.
JavaValue JavaClass::GetStaticValue(const std::string& field, JavaType type) const {
    const JavaClassDef* cls = JavaRuntime::FindClass(name_, false);
    return cls ? JavaRuntime::GetStatic(*cls, field, type) : JavaValue{};
}

JavaValue JavaClass::CallStaticValue(const std::string& method, std::span<const JavaValue> args,
                                     JavaType returns) const {
    const JavaClassDef* cls = JavaRuntime::FindClass(name_, false);
    return cls ? JavaRuntime::CallStatic(*cls, method, args, returns) : JavaValue{};
}
