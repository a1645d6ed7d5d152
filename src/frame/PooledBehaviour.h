#pragma once
// Base of everything that comes and goes in numbers. Copies are drawn from the pool of
// their template and go back to it when they are disabled.
#include "frame/IPooledObject.h"
#include "platform/core/Behaviour.h"
#include "platform/core/Event.h"

class Pool;

class PooledBehaviour : public Behaviour, public IPooledObject {
    COFFEE_COMPONENT(PooledBehaviour, Behaviour)

    int initialPoolSize = 1;  ///< copies made when the pool is created and each time it runs dry [Limit: 1..kMaxPoolGrowth]
    // Each copy is a whole object tree made at once, in one frame.
    static constexpr int kMaxPoolGrowth = 1000;
    bool OneTimeUse = false;  ///< its pool is removed by Pool::CleanPool
    Delegate<> OnDestroyEvent;  ///< set by the pool on each copy: returns that copy
    /// Times this copy went back to its pool. Whoever keeps a copy it was handed tells by a
    /// change of it that the copy is no longer its own (it may serve someone else now).
    uint32_t Returns = 0;

    int InitialPoolSize() const { return initialPoolSize; }

    // Called once per copy by the pool that made it.
    virtual void ObjectInitiated() {}
    void PreLoad() override;
    virtual void PreLoad(int count);

    // Called on the template: a copy from its pool, typed as the caller's class (nothing
    // when the template is not one). `enable` activates it.
    PooledBehaviour* GetCopy(bool enable);
    template <class T = PooledBehaviour>
    T* Get(bool enable) {
        return dynamic_cast<T*>(GetCopy(enable));
    }
    // Activated, re-parented under `parent` keeping its local values; `reset` zeroes its
    // local position and rotation.
    template <class T = PooledBehaviour>
    T* Get(Transform* parent, bool reset) {
        return dynamic_cast<T*>(GetCopy(parent, reset));
    }
    template <class T = PooledBehaviour>
    T* Get(Transform* parent, Vec3 relativePosition, Quat relativeRotation, bool enable) {
        return dynamic_cast<T*>(GetCopy(parent, relativePosition, relativeRotation, enable));
    }
    PooledBehaviour* GetCopy(Transform* parent, bool reset);
    PooledBehaviour* GetCopy(Transform* parent, Vec3 relativePosition, Quat relativeRotation, bool enable);

    // Disabling a copy switches its object off and hands it back to its pool.
    void OnDisable() override;
};
