#pragma once
// An object on the (emulated) Android side, and the values that cross the bridge. Code
// written against it reads like the engine's Java bridge on a phone:
//
//     JavaObject activity = JavaClass("org.libsdl.app.SDLActivity")
//                               .CallStatic<JavaObject>("getContext");
//     JavaObject vibrator = activity.Call<JavaObject>("getSystemService", "vibrator");
//     vibrator.Call("vibrate", int64_t{40});
//
// Methods are found the way JNI finds them: by name, the exact argument types and the
// return type asked for. An int is not a long (pass int64_t for Java's long) and a method
// returning something cannot be called as void. A lookup that fails is logged with what
// the class does offer and gives an empty value; nothing throws.
#include <cstdint>
#include <array>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

struct JavaInstance;  // the object's state on the device side, see JavaRuntime.h

class JavaObject {
public:
    JavaObject() = default;  ///< null
    explicit JavaObject(std::shared_ptr<JavaInstance> instance) : instance_(std::move(instance)) {}

    bool IsNull() const { return !instance_; }
    explicit operator bool() const { return !IsNull(); }
    /// "android.os.Vibrator"...; empty for null.
    const std::string& ClassName() const;
    /// The same object (Java's ==), not equal contents.
    bool operator==(const JavaObject& other) const { return instance_ == other.instance_; }

    /// Calls an instance method; T is the Java return type (void, bool, int, int64_t,
    /// std::string, std::vector<int64_t>, std::vector<int>, JavaObject).
    template <class T = void, class... Args>
    T Call(const std::string& method, const Args&... args) const;

    const std::shared_ptr<JavaInstance>& Instance() const { return instance_; }

private:
    std::shared_ptr<JavaInstance> instance_;
};

enum class JavaType { Void, Boolean, Int, Long, String, LongArray, IntArray, Object };

/// Java's spelling: "void", "boolean", "int", "long", "String", "long[]", "int[]", "Object".
std::string_view JavaTypeName(JavaType type);

using JavaValue = std::variant<std::monostate, bool, int32_t, int64_t, std::string, std::vector<int64_t>,
                               std::vector<int32_t>, JavaObject>;

JavaType TypeOf(const JavaValue& value);
/// For logs and test messages: 40, "vibrator", [0, 100], VibrationEffect{...}, null.
std::string JavaValueText(const JavaValue& value);

// ---- What the templates turn into; implemented by the runtime ----
namespace JavaBridge {
JavaValue Call(const JavaObject& self, const std::string& method, std::span<const JavaValue> args,
               JavaType returns);

template <class>
inline constexpr bool kUnsupported = false;

template <class T>
constexpr JavaType TypeFor() {
    using U = std::remove_cvref_t<T>;
    if constexpr (std::is_void_v<U>) return JavaType::Void;
    else if constexpr (std::is_same_v<U, bool>) return JavaType::Boolean;
    else if constexpr (std::is_integral_v<U> && sizeof(U) <= 4) return JavaType::Int;
    else if constexpr (std::is_integral_v<U> && sizeof(U) == 8) return JavaType::Long;
    else if constexpr (std::is_same_v<U, std::string>) return JavaType::String;
    else if constexpr (std::is_same_v<U, std::vector<int64_t>>) return JavaType::LongArray;
    else if constexpr (std::is_same_v<U, std::vector<int32_t>>) return JavaType::IntArray;
    else if constexpr (std::is_same_v<U, JavaObject>) return JavaType::Object;
    else static_assert(kUnsupported<U>, "this type does not cross the Java bridge");
}

template <class T>
JavaValue ToValue(const T& v) {
    using U = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<U, bool>) return v;
    else if constexpr (std::is_integral_v<U> && sizeof(U) <= 4) return static_cast<int32_t>(v);
    else if constexpr (std::is_integral_v<U> && sizeof(U) == 8) return static_cast<int64_t>(v);
    else if constexpr (std::is_convertible_v<const T&, std::string_view>) return std::string(std::string_view(v));
    else if constexpr (std::is_same_v<U, std::vector<int64_t>>) return v;
    else if constexpr (std::is_same_v<U, std::vector<long long>>) return std::vector<int64_t>(v.begin(), v.end());
    else if constexpr (std::is_same_v<U, std::vector<int32_t>>) return v;
    else if constexpr (std::is_same_v<U, JavaObject>) return v;
    else static_assert(kUnsupported<U>, "this type does not cross the Java bridge");
}

template <class T>
T FromValue(const JavaValue& v) {
    if constexpr (std::is_void_v<T>) {
        return;
    } else if constexpr (std::is_same_v<T, bool> || std::is_integral_v<T>) {
        using Held = std::conditional_t<std::is_same_v<T, bool>, bool,
                                        std::conditional_t<(sizeof(T) <= 4), int32_t, int64_t>>;
        const Held* held = std::get_if<Held>(&v);
        return held ? static_cast<T>(*held) : T{};
    } else {
        const T* held = std::get_if<T>(&v);
        return held ? *held : T{};
    }
}
}  // namespace JavaBridge

template <class T, class... Args>
T JavaObject::Call(const std::string& method, const Args&... args) const {
    // The arguments live on the stack: the game calls through here on every cash pulse.
    const std::array<JavaValue, sizeof...(Args)> values{JavaBridge::ToValue(args)...};
    return JavaBridge::FromValue<T>(JavaBridge::Call(*this, method, values, JavaBridge::TypeFor<T>()));
}
