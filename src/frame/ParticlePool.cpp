/*
 * Plays particle effects on pooled copies: Play, called on a template, draws and places a copy,
 * and Finish stops it and hands it back through OnDestroyEvent. PlayOneTimeUse and CountDown
 * schedule that same Finish after ParticleDuration seconds.
 */
#include "frame/ParticlePool.h"

#include "platform/data/Reflection.h"

REGISTER_COMPONENT(ParticlePool)
void ParticlePool::Reflect(TypeBuilder<ParticlePool>& t) {
    t.Field("Particle", &ParticlePool::Particle);
    t.Field("ParticleDuration", &ParticlePool::ParticleDuration);
    // Must stay registered under this name, since the delayed calls below look up "Finish" by its
    // string.
    t.Method("Finish", &ParticlePool::Finish);
    t.Method("PlayOneTimeUse", &ParticlePool::PlayOneTimeUse);
    t.Method("CountDown", &ParticlePool::CountDown);
    t.Validate([](ParticlePool& p, ReadContext& ctx) {
        if (!p.Particle) ctx.Problem("'" + p.Name() + "' (ParticlePool): needs Particle, the effect it plays");
        if (p.ParticleDuration < 0) ctx.Problem("'" + p.Name() + "' (ParticlePool): ParticleDuration must be >= 0");
    });
}

void ParticlePool::ObjectInitiated() {
    if (OnDestroyEvent) OnDestroyEvent();
}

ParticlePool* ParticlePool::Play(Vec3 position, float size, bool Auto) {
    if (!pool) pool = Pool::GetPool(this);
    auto* copy = Get<ParticlePool>(true);
    if (!copy) return nullptr;
    copy->transform()->SetLocalScale(Vec3::One() * size);
    copy->transform()->SetLocalPosition(position);
    if (copy->Particle) copy->Particle->Play();
    // Without Auto nothing is scheduled here, so the caller has to end the copy through CountDown
    // or Finish.
    if (Auto) copy->Invoke("Finish", copy->ParticleDuration);
    return copy;
}

void ParticlePool::PlayOneTimeUse() {
    Invoke("Finish", ParticleDuration);
    if (Particle) Particle->Play();
}

void ParticlePool::CountDown() { Invoke("Finish", ParticleDuration); }

void ParticlePool::Finish() {
    if (Particle) Particle->Stop();
    if (OnDestroyEvent) OnDestroyEvent();
}

void ParticlePool::Attach(Transform* target) {
    // The local values are reset after the new parent is set, so they are relative to `target` and
    // the copy sits exactly on it.
    transform()->SetParent(target, false);
    transform()->SetLocalPosition(Vec3::Zero());
    transform()->SetLocalRotation(Quat::Identity());
    transform()->SetLocalScale(Vec3::One());
}

void ParticlePool::SetForward(Vec3 direction) {
    // A zero vector has no direction to look along, so the present rotation is kept.
    if (direction.SqrMagnitude() > 0) transform()->SetRotation(Quat::LookRotation(direction));
}
