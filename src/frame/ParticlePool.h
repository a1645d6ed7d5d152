#pragma once
// A pooled particle effect. A copy is ready from the moment it is made and stays where it
// played: finishing hands it back to the pool without switching it off, so the next Play
// moves it relative to its last parent.
#include "frame/Pool.h"
#include "frame/PooledBehaviour.h"
#include "platform/render/ParticleEffect.h"

class ParticlePool : public PooledBehaviour {
    COFFEE_COMPONENT(ParticlePool, PooledBehaviour)

    Ref<ParticleEffect> Particle;
    float ParticleDuration = 1.0f;  ///< seconds until a played copy is handed back, >= 0
    Ref<Pool> pool;                 ///< the template's pool, cached on the template by Play

    // Raises OnDestroyEvent at once: the copy is available from the start.
    void ObjectInitiated() override;
    // Disabling a particle copy does not hand it back.
    void OnDisable() override {}

    // Called on the template.
    ParticlePool* Play(Vec3 position, float size, bool Auto);
    void PlayOneTimeUse();
    void CountDown();
    void Finish();
    void Attach(Transform* target);
    void SetForward(Vec3 direction);
};
