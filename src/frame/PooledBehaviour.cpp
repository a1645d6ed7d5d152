/*
 * Gives a template the calls that draw copies of itself, and gives each copy its way back. GetCopy
 * finds or makes the pool keyed by this object, takes a copy and, if asked, activates and places
 * it. OnDisable raises OnDestroyEvent, which the pool has bound to the step that queues the copy
 * again.
 */
#include "frame/PooledBehaviour.h"

#include "frame/Pool.h"
#include "platform/data/Reflection.h"

REGISTER_COMPONENT(PooledBehaviour)
void PooledBehaviour::Reflect(TypeBuilder<PooledBehaviour>& t) {
    t.Field("initialPoolSize", &PooledBehaviour::initialPoolSize);
    t.Field("OneTimeUse", &PooledBehaviour::OneTimeUse);
    t.Validate([](PooledBehaviour& p, ReadContext& ctx) {
        if (p.initialPoolSize < 1)
            ctx.Problem("'" + p.Name() + "': initialPoolSize must be 1 or more (a pool of " +
                        std::to_string(p.initialPoolSize) + " can never grow)");
        else if (p.initialPoolSize > kMaxPoolGrowth)
            ctx.Problem("'" + p.Name() + "': initialPoolSize of " + std::to_string(p.initialPoolSize) +
                        " is more than the " + std::to_string(kMaxPoolGrowth) + " copies a pool may make at once (the limit)");
    });
}

void PooledBehaviour::PreLoad() { Pool::GetPool(this); }
void PooledBehaviour::PreLoad(int count) { Pool::GetPool(this, count); }

PooledBehaviour* PooledBehaviour::GetCopy(bool enable) {
    Pool* pool = Pool::GetPool(this);
    PooledBehaviour* copy = pool ? pool->Get() : nullptr;
    if (copy && enable) copy->gameObject()->SetActive(true);
    return copy;
}

PooledBehaviour* PooledBehaviour::GetCopy(Transform* parent, bool reset) {
    // The copy is activated before it gets its parent and place, so code run by the activation
    // still sees the old ones.
    PooledBehaviour* copy = GetCopy(true);
    if (!copy) return nullptr;
    copy->transform()->SetParent(parent, false);
    if (reset) {
        copy->transform()->SetLocalPosition(Vec3::Zero());
        copy->transform()->SetLocalRotation(Quat::Identity());
    }
    return copy;
}

PooledBehaviour* PooledBehaviour::GetCopy(Transform* parent, Vec3 relativePosition, Quat relativeRotation,
                                          bool enable) {
    PooledBehaviour* copy = GetCopy(enable);
    if (!copy) return nullptr;
    copy->transform()->SetParent(parent, false);
    copy->transform()->SetLocalPosition(relativePosition);
    copy->transform()->SetLocalRotation(relativeRotation);
    return copy;
}

void PooledBehaviour::OnDisable() {
    // The disable at the end of Pool::GrowPool counts too, so compare with a stored value, not
    // with 0.
    ++Returns;
    // If a parent being switched off led here, this keeps the copy off when that parent comes back
    // on.
    gameObject()->SetActive(false);
    if (OnDestroyEvent) OnDestroyEvent();
}
