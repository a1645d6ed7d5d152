#pragma once
// A burst or a stream of camera-facing particles (unlock bursts, steam, sparkles). The
// render service simulates it on the CPU each frame: particles start at the node (inside
// a cone around the node's up axis, or a sphere), fly at `speed`, fall with `gravity`, and
// blend from the start to the end colour and size over their lifetime. Particles stay where
// they were emitted when the node moves. A non-looping effect ends by itself: once its
// duration is over and its last particle died it costs nothing.
//
//   {"type": "ParticleEffect", "burstCount": 24, "emissionRate": 0, "looping": false,
//    "lifetime": 0.6, "speed": 4, "gravity": 9, "shape": "Cone", "angle": 35,
//    "startColor": "#ffe08a", "endColor": "#ff8a3000", "playOnEnable": false}
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/data/Enum.h"
#include "platform/render/RenderFrame.h"

COFFEE_ENUM(ParticleShape, Cone, Sphere)

class ParticleEffect : public Component {
    COFFEE_COMPONENT(ParticleEffect, Component)

    bool playOnEnable = true;   ///< starts playing each time it is enabled
    bool looping = false;       ///< repeats its cycle until stopped
    float duration = 1.0f;      ///< seconds of one cycle, > 0
    int burstCount = 0;         ///< particles at the start of each cycle, >= 0
    float emissionRate = 10.0f; ///< particles per second during a cycle, >= 0
    float lifetime = 1.0f;      ///< seconds a particle lives, > 0
    float speed = 2.0f;         ///< metres / second at emission, >= 0
    /// 0..1: each particle's lifetime, speed and size vary by up to this share either way.
    float randomness = 0.2f;
    float size = 0.25f;         ///< metres, width at emission, >= 0
    float endSize = -1.0f;      ///< metres, width at the end of life; < 0: same as size
    Color startColor = Color::White();
    Color endColor = Color{1, 1, 1, 0};
    float gravity = 0.0f;       ///< metres / s² pulling down (negative lifts), world
    ParticleShape shape = ParticleShape::Cone;
    float angle = 25.0f;        ///< degrees, cone half-angle around the node's up axis, 0..180
    float radius = 0.0f;        ///< metres, particles start this far out at most, >= 0
    std::string sprite = "soft_circle";  ///< sprite name
    bool additive = false;      ///< adds light (sparks, glows) instead of covering
    int maxParticles = 500;     ///< alive at once, >= 1; extra emissions are dropped

    /// Starts (or restarts) a cycle; children's effects too unless told otherwise.
    void Play(bool withChildren = true);
    /// Stops emitting; particles in flight live out their lifetime.
    void Stop(bool withChildren = true);
    /// Removes every particle in flight.
    void Clear(bool withChildren = true);
    /// From Play until Stop or, for a non-looping effect, until its cycle is over and its
    /// last particle died.
    bool IsPlaying() const { return playing_; }
    /// Playing or particles still in flight.
    bool IsAlive() const { return playing_ || !alive_.empty(); }
    int ParticleCount() const { return int(alive_.size()); }

    /// Advances by `dt` seconds (the render service calls this each frame).
    void Simulate(float dt);
    /// The particles as drawn now, written into `out` (reusing its storage).
    void WriteDraw(ParticleSystemDraw& out) const;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    int serviceSlot_ = -1;  ///< RenderService bookkeeping

private:
    struct Live {
        Vec3 position, velocity;
        float age = 0, lifetime = 1, sizeScale = 1, rotation = 0;
    };
    template <class F>
    void ForEachEffect(bool withChildren, F&& f);
    void Emit(int count);
    void PlayFromData() { Play(true); }
    void StopFromData() { Stop(true); }
    void ClearFromData() { Clear(true); }

    bool playing_ = false;
    bool emitting_ = false;
    float cycleTime_ = 0;    ///< seconds into the current cycle
    float emitDebt_ = 0;     ///< fraction of a particle owed by the emission rate
    bool burstDue_ = false;  ///< the cycle's burst has not gone out yet
    std::vector<Live> alive_;
};
