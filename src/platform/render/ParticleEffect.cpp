/*
 * Simulates and emits the particles of one effect and writes them out for drawing. Play arms a
 * cycle, Simulate moves the living particles, drops the expired ones and then emits the burst and
 * the rate's share, and WriteDraw turns the survivors into sized and coloured sprites. Three flags
 * carry the state: emitting_ lets new particles out, burstDue_ marks a burst still to come, and
 * playing_ outlasts emitting_ in a one-shot until its last particle is gone. Random values come
 * from the render service's EffectRandom.
 */
#include "platform/render/ParticleEffect.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/data/Reflection.h"
#include "platform/render/Material.h"
#include "platform/render/RenderService.h"

REGISTER_COMPONENT(ParticleEffect)
void ParticleEffect::Reflect(TypeBuilder<ParticleEffect>& t) {
    t.Field("playOnEnable", &ParticleEffect::playOnEnable)
        .Field("looping", &ParticleEffect::looping)
        .Field("duration", &ParticleEffect::duration)
        .Field("burstCount", &ParticleEffect::burstCount)
        .Field("emissionRate", &ParticleEffect::emissionRate)
        .Field("lifetime", &ParticleEffect::lifetime)
        .Field("speed", &ParticleEffect::speed)
        .Field("randomness", &ParticleEffect::randomness)
        .Field("size", &ParticleEffect::size)
        .Field("endSize", &ParticleEffect::endSize)
        .Field("startColor", &ParticleEffect::startColor)
        .Field("endColor", &ParticleEffect::endColor)
        .Field("gravity", &ParticleEffect::gravity)
        .Field("shape", &ParticleEffect::shape)
        .Field("angle", &ParticleEffect::angle)
        .Field("radius", &ParticleEffect::radius)
        .Field("sprite", &ParticleEffect::sprite)
        .Field("additive", &ParticleEffect::additive)
        .Field("maxParticles", &ParticleEffect::maxParticles);
    t.Method("Play", &ParticleEffect::PlayFromData)
        .Method("Stop", &ParticleEffect::StopFromData)
        .Method("Clear", &ParticleEffect::ClearFromData);
    t.Validate([](ParticleEffect& p, ReadContext& ctx) {
        // The negated comparisons here also catch NaN, which fails every ordered comparison.
        if (!(p.duration > 0)) ctx.Problem("duration must be > 0");
        if (!(p.lifetime > 0)) ctx.Problem("lifetime must be > 0");
        if (p.burstCount < 0) ctx.Problem("burstCount must be >= 0");
        if (!(p.emissionRate >= 0)) ctx.Problem("emissionRate must be >= 0");
        if (!(p.speed >= 0)) ctx.Problem("speed must be >= 0");
        if (!(p.size >= 0)) ctx.Problem("size must be >= 0");
        if (!(p.randomness >= 0 && p.randomness <= 1)) ctx.Problem("randomness must be in 0..1");
        if (!(p.angle >= 0 && p.angle <= 180)) ctx.Problem("angle must be in 0..180 degrees");
        if (!(p.radius >= 0)) ctx.Problem("radius must be >= 0");
        if (p.maxParticles < 1) ctx.Problem("maxParticles must be >= 1");
        if (!p.sprite.empty() && !Material::IsKnownTexture(p.sprite))
            ctx.Problem("unknown sprite \"" + p.sprite + "\"");
    });
}

template <class F>
void ParticleEffect::ForEachEffect(bool withChildren, F&& f) {
    f(*this);
    if (!withChildren) return;
    for (Transform* child : transform()->Children())
        for (ParticleEffect* e : child->gameObject()->GetComponentsInChildren<ParticleEffect>(true)) f(*e);
}

void ParticleEffect::Play(bool withChildren) {
    // Particles in flight are kept, so a restart adds to them. The burst itself goes out in the
    // next Simulate, not here.
    ForEachEffect(withChildren, [](ParticleEffect& e) {
        e.playing_ = true;
        e.emitting_ = true;
        e.cycleTime_ = 0;
        e.emitDebt_ = 0;
        e.burstDue_ = true;
    });
}

void ParticleEffect::Stop(bool withChildren) {
    ForEachEffect(withChildren, [](ParticleEffect& e) {
        e.playing_ = false;
        e.emitting_ = false;
        e.burstDue_ = false;
    });
}

void ParticleEffect::Clear(bool withChildren) {
    ForEachEffect(withChildren, [](ParticleEffect& e) { e.alive_.clear(); });
}

void ParticleEffect::Simulate(float dt) {
    // A negative or NaN step counts as zero, so ages never run backwards.
    if (!(dt >= 0)) dt = 0;
    // Particles in flight move first, so the ones emitted below appear at the node.
    const Vec3 fall{0, -gravity * dt, 0};
    for (Live& p : alive_) {
        p.age += dt;
        // Velocity changes before position, so this step's gravity already counts in this step's
        // move.
        p.velocity += fall;
        p.position += p.velocity * dt;
    }
    alive_.erase(std::remove_if(alive_.begin(), alive_.end(), [](const Live& p) { return p.age >= p.lifetime; }),
                 alive_.end());

    if (emitting_) {
        // Guards the fmod below against a zero cycle when code sets a duration that the data check
        // would report.
        const float cycle = duration > 0 ? duration : 1.0f;
        if (burstDue_) {
            Emit(burstCount);
            burstDue_ = false;
        }
        // The rate only counts inside the cycle: a one-shot that ends mid-frame emits its
        // share of that frame and no more.
        float inCycle = looping ? dt : std::max(0.0f, std::min(dt, cycle - cycleTime_));
        // Carries the fraction over between frames: at 10 per second and dt 0.016 each frame adds
        // 0.16, so the seventh reaches 1.12, emits one particle and keeps 0.12.
        emitDebt_ += std::max(emissionRate, 0.0f) * inCycle;
        int whole = int(emitDebt_);
        emitDebt_ -= float(whole);
        Emit(whole);
        cycleTime_ += dt;
        if (cycleTime_ >= cycle) {
            if (looping) {
                // Keeps the overshoot so that cycles do not drift: with a 1 s cycle, 0.9 + 0.2
                // leaves 0.1. A frame longer than several cycles still arms just one burst, which
                // goes out in the next Simulate.
                cycleTime_ = std::fmod(cycleTime_, cycle);
                burstDue_ = burstCount > 0;
            } else {
                emitting_ = false;
            }
        }
    }
    if (playing_ && !emitting_ && alive_.empty()) playing_ = false;
}

void ParticleEffect::Emit(int count) {
    // With 490 alive and a limit of 500, a burst of 24 emits 10. The other 14 are lost, since the
    // caller has already settled its debt.
    count = std::min(count, std::max(maxParticles, 1) - int(alive_.size()));
    if (count <= 0) return;
    RenderService& rs = RenderService::Get();
    const Transform* t = transform();
    const Vec3 origin = t->Position();
    const Quat rotation = t->Rotation();
    const float r = Mathf::Clamp01(randomness);
    // Scales v by a factor in 1 - r to 1 + r: speed 2 with randomness 0.2 gives 1.6 to 2.4.
    auto vary = [&](float v) { return v * (1.0f + r * (2.0f * rs.EffectRandom() - 1.0f)); };
    // The cosine is drawn evenly between this and 1, because equal steps in height cut equal areas
    // from a sphere; drawing the angle evenly would crowd particles around the axis. At 90 degrees
    // this is 0, which gives the upper half sphere.
    const float cosMax = std::cos(Mathf::Clamp(angle, 0.0f, 180.0f) * Mathf::Deg2Rad);
    for (int i = 0; i < count; ++i) {
        // A direction in the cone around local up (or anywhere, for a sphere), uniform over
        // the cap of the unit sphere it cuts out.
        float cosTheta = shape == ParticleShape::Sphere ? 2.0f * rs.EffectRandom() - 1.0f
                                                         : 1.0f - rs.EffectRandom() * (1.0f - cosMax);
        // Rounding can push the difference just below zero, and the square root would then be NaN.
        float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
        float phi = rs.EffectRandom() * 2.0f * Mathf::PI;
        Vec3 local{sinTheta * std::cos(phi), cosTheta, sinTheta * std::sin(phi)};
        Vec3 dir = rotation * local;
        Live p;
        // The start offset lies along the flight direction, so particles move straight away from
        // the node.
        p.position = origin + dir * (radius * rs.EffectRandom());
        p.velocity = dir * std::max(vary(speed), 0.0f);
        // Randomness 1 can bring the lifetime down to zero; the floor keeps the division by it in
        // WriteDraw valid.
        p.lifetime = std::max(vary(lifetime), 1e-3f);
        p.sizeScale = std::max(vary(1.0f), 0.0f);
        p.rotation = rs.EffectRandom() * 360.0f;
        alive_.push_back(p);
    }
}

void ParticleEffect::WriteDraw(ParticleSystemDraw& out) const {
    out.sprite = sprite;
    out.additive = additive;
    out.particles.resize(alive_.size());
    const float end = endSize < 0 ? size : endSize;
    for (size_t i = 0; i < alive_.size(); ++i) {
        const Live& p = alive_[i];
        float k = Mathf::Clamp01(p.age / p.lifetime);
        Particle& d = out.particles[i];
        d.position = p.position;
        // Halfway from size 0.25 to end size 0, a particle with scale 1.2 is drawn 0.15 wide.
        d.size = Mathf::LerpUnclamped(size, end, k) * p.sizeScale;
        d.color = Color::Lerp(startColor, endColor, k);
        d.rotation = p.rotation;
    }
}

void ParticleEffect::OnEnable() {
    RenderService::Get().Add(*this);
    // Starts this effect alone; children follow their own playOnEnable.
    if (playOnEnable) Play(false);
}

// A switched-off effect keeps nothing in flight: a pooled object that comes back must not
// show the sparks of its previous life.
void ParticleEffect::OnDisable() {
    RenderService::Get().Remove(*this);
    // cycleTime_ and emitDebt_ may stay stale, since nothing emits until Play resets them.
    playing_ = emitting_ = burstDue_ = false;
    alive_.clear();
}

void ParticleEffect::OnDestroy() { RenderService::Get().Remove(*this); }
