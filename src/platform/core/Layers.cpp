/*
 * Two tables back every call here: 32 layer names, and 32 rows of bits in which bit b of row a
 * says whether a and b collide. Both are built on first use, so other static initialisers can call
 * in at any time. Lookups that miss return -1, an empty name or false, and setters ignore an index
 * outside 0..31.
 */
#include "platform/core/Layers.h"

#include "platform/core/Log.h"

std::array<std::string, 32>& Layers::Names() {
    static std::array<std::string, 32> names = [] {
        std::array<std::string, 32> n;
        n[0] = "Default";
        return n;
    }();
    return names;
}

std::array<uint32_t, 32>& Layers::Matrix() {
    static std::array<uint32_t, 32> m = [] {
        std::array<uint32_t, 32> a;
        a.fill(0xffffffffu);
        return a;
    }();
    return m;
}

int Layers::NameToLayer(const std::string& name) {
    // The empty check keeps "" from matching a slot that has no name. If two layers share a name,
    // the lower index wins.
    for (int i = 0; i < 32; ++i)
        if (!name.empty() && Names()[size_t(i)] == name) return i;
    return -1;
}

const std::string& Layers::LayerToName(int layer) {
    static const std::string none;
    return layer >= 0 && layer < 32 ? Names()[size_t(layer)] : none;
}

uint32_t Layers::GetMask(std::initializer_list<std::string> names) {
    uint32_t mask = 0;
    for (const auto& n : names) {
        int l = NameToLayer(n);
        if (l < 0) Log::Error("layers: unknown layer \"" + n + "\"");
        else mask |= 1u << l;
    }
    return mask;
}

bool Layers::Collides(int a, int b) {
    if (a < 0 || a > 31 || b < 0 || b > 31) return false;
    return (Matrix()[size_t(a)] >> b) & 1u;
}

void Layers::SetName(int layer, const std::string& name) {
    if (layer >= 0 && layer < 32) Names()[size_t(layer)] = name;
}

void Layers::SetCollides(int a, int b, bool collide) {
    if (a < 0 || a > 31 || b < 0 || b > 31) return;
    auto& m = Matrix();
    if (collide) {
        // Writing both rows keeps Collides(a, b) equal to Collides(b, a).
        m[size_t(a)] |= 1u << b;
        m[size_t(b)] |= 1u << a;
    } else {
        m[size_t(a)] &= ~(1u << b);
        m[size_t(b)] &= ~(1u << a);
    }
}

void Layers::Reset() {
    Names().fill("");
    Names()[0] = "Default";
    Matrix().fill(0xffffffffu);
}
