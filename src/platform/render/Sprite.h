#pragma once
// A picture by name: a procedural sprite of the renderer's atlas ("icon_cup",
// "rounded_rect", ...). Level data writes it as a plain string.
#include <string>

#include "platform/data/Reflection.h"

struct Sprite {
    std::string name;  ///< empty: no picture
    explicit operator bool() const { return !name.empty(); }
    bool operator==(const Sprite&) const = default;
};

template <>
struct FieldTraits<Sprite> {
    static const char* Expected() { return "a sprite name"; }
    static bool Read(Sprite& out, const Value& v, ReadContext& ctx) {
        if (v.IsNull()) {
            out = {};
            return true;
        }
        if (!v.IsString()) {
            ctx.Problem(std::string("expected a sprite name, got ") + v.KindName());
            return false;
        }
        out.name = v.AsString();
        return true;
    }
    static void Copy(Sprite& d, const Sprite& s, CloneContext&) { d = s; }
};
