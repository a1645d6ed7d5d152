#pragma once
// A set of physics layers, as ray queries take it (bit n admits layer n). Level data
// writes it as a list of layer names from settings.json, ["Ground"], or as the bits
// themselves, 8; an empty list or 0 is the empty mask.
#include <cstdint>

#include "platform/data/Reflection.h"

struct LayerMask {
    uint32_t value = 0;  ///< bit n admits layer n

    bool Empty() const { return value == 0; }
    bool Contains(int layer) const { return layer >= 0 && layer < 32 && ((value >> layer) & 1u); }
    bool operator==(const LayerMask&) const = default;
};

template <>
struct FieldTraits<LayerMask> {
    static const char* Expected() { return "a list of layer names, e.g. [\"Ground\"], or a bit mask"; }
    static bool Read(LayerMask& out, const Value& v, ReadContext& ctx);
    static void Copy(LayerMask& d, const LayerMask& s, CloneContext&) { d = s; }
};
