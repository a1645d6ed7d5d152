#pragma once
// A class on the (emulated) Android side, for its static fields and methods. A class the
// device does not have (android.os.VibrationEffect below API 26, a typo) is logged once
// when the JavaClass is made; everything asked of it afterwards is empty.
#include "platform/android/JavaObject.h"

#include <string>

class JavaClass {
public:
    explicit JavaClass(std::string name);

    const std::string& Name() const { return name_; }
    bool Exists() const { return exists_; }

    /// T as in JavaObject::Call; the field's Java type must match it.
    template <class T>
    T GetStatic(const std::string& field) const {
        if (!exists_) return T{};
        return JavaBridge::FromValue<T>(GetStaticValue(field, JavaBridge::TypeFor<T>()));
    }

    template <class T = void, class... Args>
    T CallStatic(const std::string& method, const Args&... args) const {
        if (!exists_) return JavaBridge::FromValue<T>(JavaValue{});
        const std::array<JavaValue, sizeof...(Args)> values{JavaBridge::ToValue(args)...};
        return JavaBridge::FromValue<T>(CallStaticValue(method, values, JavaBridge::TypeFor<T>()));
    }

private:
    JavaValue GetStaticValue(const std::string& field, JavaType type) const;
    JavaValue CallStaticValue(const std::string& method, std::span<const JavaValue> args, JavaType returns) const;

    std::string name_;
    bool exists_ = false;
};
