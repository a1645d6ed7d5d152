#pragma once
// Layer names (0..31) and which layers collide, from the level settings.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>

class Layers {
public:
    // -1 for an unknown name.
    static int NameToLayer(const std::string& name);
    static const std::string& LayerToName(int layer);
    // Bit mask of the named layers; unknown names add nothing (and are logged).
    static uint32_t GetMask(std::initializer_list<std::string> names);
    static uint32_t GetMask(const std::string& name) { return GetMask({name}); }
    static bool Collides(int a, int b);

    static void SetName(int layer, const std::string& name);
    static void SetCollides(int a, int b, bool collide);
    static void Reset();  // "Default" at 0, everything collides

private:
    static std::array<std::string, 32>& Names();
    static std::array<uint32_t, 32>& Matrix();
};
