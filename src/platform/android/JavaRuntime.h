#pragma once
// Inside the emulated device: its classes as tables of fields and methods, and the lookup
// that JavaClass and JavaObject go through. Only the android/ sources include this.
#include "platform/android/AndroidDevice.h"
#include "platform/android/JavaObject.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

struct JavaInstance {
    std::string className;
    std::optional<VibrationEffectData> effect;  ///< set for android.os.VibrationEffect objects
};

struct JavaParam {
    JavaType type = JavaType::Int;
    std::string className;  ///< for Object parameters: the class an argument must have
};

struct JavaMethod {
    std::string name;
    std::vector<JavaParam> params;
    JavaType returns = JavaType::Void;
    int minApi = 1;  ///< the method is missing on devices below this level
    std::function<JavaValue(JavaInstance* self, std::span<const JavaValue> args)> run;
};

struct JavaField {
    std::string name;
    JavaType type = JavaType::Int;
    std::function<JavaValue()> get;
};

struct JavaClassDef {
    std::string name;
    int minApi = 1;  ///< the class is missing on devices below this level
    std::vector<JavaField> staticFields;
    std::vector<JavaMethod> staticMethods;
    std::vector<JavaMethod> methods;
};

/// Every class the emulated device can have, whatever its API level (EmulatedClasses.cpp).
const std::vector<JavaClassDef>& EmulatedClasses();

class JavaRuntime {
public:
    /// The class as the configured device has it; null when missing (logged if `report`).
    static const JavaClassDef* FindClass(const std::string& name, bool report);
    static JavaValue GetStatic(const JavaClassDef& cls, const std::string& field, JavaType type);
    static JavaValue CallStatic(const JavaClassDef& cls, const std::string& method,
                                std::span<const JavaValue> args, JavaType returns);
    static JavaValue Call(const JavaObject& self, const std::string& method, std::span<const JavaValue> args,
                          JavaType returns);
};
