/*
 * Paints the built-in textures pixel by pixel on the CPU. Make picks a colour function by name,
 * Fill calls it once per pixel with u and v between 0 and 1, and ToRgba packs the result into
 * bytes. The colour functions depend on u and v alone, so a name gives the same picture every
 * time.
 */
#include "platform/render/ProceduralTextures.h"

#include <stb/stb_perlin.h>

#include <algorithm>
#include <cmath>

#include "platform/core/Math.h"

namespace {

constexpr int kSize = 256;

Rgba8 ToRgba(Color c) {
    // Clamps first, since converting a float beyond the range of uint8_t is undefined; the added
    // 0.5 rounds to nearest, so 0.5 becomes 128.
    auto b = [](float v) { return uint8_t(Mathf::Clamp01(v) * 255.0f + 0.5f); };
    return {b(c.r), b(c.g), b(c.b), b(c.a)};
}

// Perlin noise that repeats every `period` cells across the texture, in 0..1.
float TiledNoise(float u, float v, int period, float z = 0) {
    float n = stb_perlin_noise3_wrap_nonpow2(u * period, v * period, z, period, period, 256, 0);
    return Mathf::Clamp01(n * 0.5f + 0.5f);
}

float TiledFbm(float u, float v, int period) {
    float sum = 0, amp = 0.5f, norm = 0;
    for (int o = 0; o < 4; ++o) {
        // From period 4 the octaves repeat after 4, 8, 16 and 32 cells, whole multiples, so their
        // sum still tiles. The z step gives each octave its own slice of the noise.
        sum += TiledNoise(u, v, period << o, float(o) * 7.3f) * amp;
        norm += amp;
        amp *= 0.5f;
    }
    // The weights add up to 0.9375; dividing by them brings the sum back to 0..1.
    return sum / norm;
}

template <class F>
void Fill(RenderImage& img, F colourAt) {
    img.Resize(kSize, kSize);
    // Samples at pixel centres, so u and v stay below 1 and int(u * 8) stops at 7.
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) img.Set(x, y, ToRgba(colourAt((x + 0.5f) / kSize, (y + 0.5f) / kSize)));
}

// Light planks, four across, each with its own shade and a soft grain.
Color Wood(float u, float v) {
    const int planks = 4;
    int plank = std::min(int(u * planks), planks - 1);
    float across = u * planks - plank;
    // Planks are staggered along their length.
    float along = v + plank * 0.37f;
    float joint = along - std::floor(along);
    float shade = 0.93f + 0.07f * std::sin(plank * 2.3f + 1.0f);
    float grain = TiledNoise(u * 0.5f, v * 4.0f, 8) * 0.5f + TiledNoise(u, v, 32) * 0.5f;
    Color base = Color::FromBytes(226, 188, 140) * shade;
    Color c = Color::Lerp(base, Color::FromBytes(196, 150, 104), grain * 0.55f);
    // Reaches 1 at a sixtieth of the plank's width, about one of its 64 pixels, which keeps the
    // seam thin.
    float seam = std::min(std::min(across, 1.0f - across) * 60.0f, 1.0f);
    float end = std::min(std::min(joint, 1.0f - joint) * 120.0f, 1.0f);
    float line = std::min(seam, end);
    c = Color::Lerp(Color::FromBytes(150, 108, 74), c, 0.35f + 0.65f * line);
    c.a = 1;
    return c;
}

// Pastel square tiles with light grout, in a gentle two-tone pattern.
Color Tiles(float u, float v) {
    const int n = 4;
    int tx = std::min(int(u * n), n - 1), ty = std::min(int(v * n), n - 1);
    float fx = u * n - tx, fy = v * n - ty;
    float grout = std::min(std::min(fx, 1 - fx), std::min(fy, 1 - fy)) * 40.0f;
    Color a = Color::FromBytes(246, 226, 206), b = Color::FromBytes(226, 238, 226);
    Color c = ((tx + ty) % 2) ? a : b;
    c = c * (0.97f + 0.03f * TiledNoise(u, v, 16));
    c = Color::Lerp(Color::FromBytes(250, 246, 240), c, Mathf::Clamp01(grout));
    c.a = 1;
    return c;
}

Color Checker(float u, float v) {
    // Eight cells is an even count, so the last column differs from the first and the pattern
    // carries on across a repeat.
    bool odd = (int(u * 8) + int(v * 8)) % 2;
    return odd ? Color{0.85f, 0.85f, 0.85f, 1} : Color::White();
}

Color Noise(float u, float v) {
    float n = TiledFbm(u, v, 4);
    return {n, n, n, 1};
}

// Wide awning stripes along u.
Color Stripes(float u, float) {
    bool odd = int(u * 6) % 2;
    return odd ? Color::FromBytes(236, 236, 228) : Color::White();
}

}  // namespace

const std::vector<std::string_view>& ProceduralTextures::Names() {
    static const std::vector<std::string_view> names{"wood", "tiles", "checker", "noise", "stripes"};
    return names;
}

bool ProceduralTextures::Has(std::string_view name) {
    const auto& n = Names();
    return std::find(n.begin(), n.end(), name) != n.end();
}

// The names tested here must match the list in Names(), which Has searches. An unknown name leaves
// `out` untouched.
bool ProceduralTextures::Make(std::string_view name, RenderImage& out) {
    if (name == "wood") Fill(out, Wood);
    else if (name == "tiles") Fill(out, Tiles);
    else if (name == "checker") Fill(out, Checker);
    else if (name == "noise") Fill(out, Noise);
    else if (name == "stripes") Fill(out, Stripes);
    else return false;
    return true;
}
