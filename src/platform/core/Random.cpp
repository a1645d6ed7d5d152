#include "platform/core/Random.h"

#include <cmath>
#include <random>

namespace {
// Default-constructed, so a run that never seeds still repeats (mt19937's default seed).
std::mt19937& Engine() {
    static std::mt19937 engine;
    return engine;
}

constexpr float TwoPi = 2.0f * Mathf::PI;
}  // namespace

void Random::Seed(uint32_t seed) { Engine().seed(seed); }

float Random::UnitFromBits(uint32_t bits) {
    // 24 bits is all a float's mantissa holds, so every step is exact and 2^24 - 1 maps to 1.
    return float(bits >> 8) / float((1u << 24) - 1u);
}

float Random::FloatFromUnit(float u, float min, float max) {
    // std::lerp is exact at both ends and monotonic in between.
    return std::lerp(min, max, u);
}

float Random::Value() { return UnitFromBits(Engine()()); }

float Random::Range(float min, float max) { return FloatFromUnit(Value(), min, max); }

int Random::Range(int min, int max) {
    if (min >= max) return min;
    // Split the engine's 2^32 outputs into n equal buckets and redraw the few left over,
    // so no value is favoured.
    const uint64_t n = uint64_t(int64_t(max) - int64_t(min));
    const uint64_t bucket = (uint64_t(1) << 32) / n;
    const uint64_t limit = bucket * n;
    uint64_t x;
    do {
        x = Engine()();
    } while (x >= limit);
    return int(int64_t(min) + int64_t(x / bucket));
}

Vec2 Random::InsideUnitCircle() {
    // sqrt spreads the radius so equal areas get equal shares.
    float r = std::sqrt(Value());
    float a = Value() * TwoPi;
    return {r * std::cos(a), r * std::sin(a)};
}

Vec3 Random::OnUnitSphere() {
    // Uniform height and angle give a uniform surface (Archimedes' hat-box theorem).
    float z = Range(-1.0f, 1.0f);
    float a = Value() * TwoPi;
    float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
    Vec3 p{r * std::cos(a), r * std::sin(a), z};
    return p / p.Magnitude();
}

Vec3 Random::InsideUnitSphere() {
    Vec3 dir = OnUnitSphere();
    return dir * std::cbrt(Value());
}
