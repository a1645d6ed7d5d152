/*
 * Gives the bridge templates their non-generic half: it maps a value to its Java type, writes
 * types and values as text, and passes instance calls on to JavaRuntime. Arguments reach Call
 * already converted to JavaValue by the header's templates. The runtime later compares TypeOf's
 * answer with a method's parameter types.
 */
#include "platform/android/JavaObject.h"

#include "platform/android/JavaRuntime.h"

const std::string& JavaObject::ClassName() const {
    // The function returns a reference, so a null object needs a string that outlives the call; a
    // temporary would dangle.
    static const std::string none;
    return instance_ ? instance_->className : none;
}

std::string_view JavaTypeName(JavaType type) {
    switch (type) {
        case JavaType::Void: return "void";
        case JavaType::Boolean: return "boolean";
        case JavaType::Int: return "int";
        case JavaType::Long: return "long";
        case JavaType::String: return "String";
        case JavaType::LongArray: return "long[]";
        case JavaType::IntArray: return "int[]";
        case JavaType::Object: return "Object";
    }
    return "?";
}

JavaType TypeOf(const JavaValue& value) {
    // The order must follow the alternatives of JavaValue, because index() picks the entry: an
    // int64_t is alternative 3 and gives Long. The assert below catches a missing entry, not two
    // swapped ones.
    static constexpr JavaType kByIndex[] = {JavaType::Void,   JavaType::Boolean,   JavaType::Int,
                                            JavaType::Long,   JavaType::String,    JavaType::LongArray,
                                            JavaType::IntArray, JavaType::Object};
    static_assert(std::size(kByIndex) == std::variant_size_v<JavaValue>);
    return kByIndex[value.index()];
}

namespace {
template <class T>
std::string ListText(const std::vector<T>& items) {
    std::string out = "[";
    for (size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + std::to_string(items[i]);
    return out + "]";
}
}  // namespace

std::string JavaValueText(const JavaValue& value) {
    struct Text {
        std::string operator()(std::monostate) const { return "void"; }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(int32_t v) const { return std::to_string(v); }
        std::string operator()(int64_t v) const { return std::to_string(v); }
        std::string operator()(const std::string& s) const { return "\"" + s + "\""; }
        std::string operator()(const std::vector<int64_t>& v) const { return ListText(v); }
        std::string operator()(const std::vector<int32_t>& v) const { return ListText(v); }
        std::string operator()(const JavaObject& o) const {
            // Must come first, since the next line dereferences the instance.
            if (o.IsNull()) return "null";
            const auto& effect = o.Instance()->effect;
            if (!effect) return o.ClassName();
            return "VibrationEffect{timings " + ListText(effect->timings) + ", amplitudes " +
                   ListText(effect->amplitudes) + ", repeat " + std::to_string(effect->repeat) + "}";
        }
    };
    return std::visit(Text{}, value);
}

JavaValue JavaBridge::Call(const JavaObject& self, const std::string& method, std::span<const JavaValue> args,
                           JavaType returns) {
    return JavaRuntime::Call(self, method, args, returns);
}
