#pragma once
// Enumerations whose value names appear in level data and in preference keys.
//
//   COFFEE_ENUM(ItemType, Bean_red, Bean_brown, Cup, Cash)
//
// declares `enum class ItemType : int32_t` with values 0.. in order, and lets the data
// layer read them by name. EnumName(ItemType::Cup) == "Cup"; EnumCount<ItemType>() == 4.
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace enum_detail {
std::vector<std::string> SplitNames(const char* list);
}

template <class E>
struct EnumInfo {
    static constexpr bool defined = false;
};

template <class E>
constexpr bool IsDataEnum = EnumInfo<E>::defined;

template <class E>
int EnumCount() {
    return int(EnumInfo<E>::Names().size());
}

template <class E>
const std::string& EnumName(E value) {
    static const std::string unknown = "?";
    const auto& names = EnumInfo<E>::Names();
    int i = int(value);
    return i >= 0 && i < int(names.size()) ? names[size_t(i)] : unknown;
}

template <class E>
bool EnumFromName(std::string_view name, E& out) {
    const auto& names = EnumInfo<E>::Names();
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) {
            out = E(int(i));
            return true;
        }
    return false;
}

// All values in declared order, for walking every kind.
template <class E>
const std::vector<E>& EnumValues() {
    // Made once: callers walk it every frame.
    static const std::vector<E> values = [] {
        std::vector<E> out;
        for (int i = 0; i < EnumCount<E>(); ++i) out.push_back(E(i));
        return out;
    }();
    return values;
}

#define COFFEE_ENUM(E, ...)                                                     \
    enum class E : int32_t { __VA_ARGS__ };                                     \
    template <>                                                                 \
    struct EnumInfo<E> {                                                        \
        static constexpr bool defined = true;                                   \
        static const std::vector<std::string>& Names() {                        \
            static const std::vector<std::string> names =                       \
                enum_detail::SplitNames(#__VA_ARGS__);                          \
            return names;                                                       \
        }                                                                       \
    };
