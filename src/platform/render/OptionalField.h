#pragma once
// Fields that level data may leave out to mean "not set": a renderer's inline material
// overrides read `"color": "#c89a6a"` as set and a missing key (or null) as "use the
// material's". Reads and copies through the value type's own traits.
#include <optional>

#include "platform/data/Reflection.h"

template <class T>
struct FieldTraits<std::optional<T>> {
    static const char* Expected() { return FieldTraits<T>::Expected(); }
    static bool Read(std::optional<T>& out, const Value& v, ReadContext& ctx) {
        if (v.IsNull()) {
            out.reset();
            return true;
        }
        T value{};
        if (!FieldTraits<T>::Read(value, v, ctx)) return false;
        out = std::move(value);
        return true;
    }
    static void Copy(std::optional<T>& d, const std::optional<T>& s, CloneContext& ctx) {
        if (!s) {
            d.reset();
            return;
        }
        if (!d) d.emplace();
        FieldTraits<T>::Copy(*d, *s, ctx);
    }
};
