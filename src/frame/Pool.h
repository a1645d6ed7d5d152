#pragma once
// One pool per template: made on first use, grows by the template's initial size when it
// runs dry, never shrinks, and parks returned copies under its own scene node.
#include <map>
#include <vector>

#include "frame/PooledBehaviour.h"
#include "platform/core/RingQueue.h"

class Pool : public Behaviour {
    COFFEE_COMPONENT(Pool, Behaviour)

    // Every pool of the run, by template. Survives scene loads; entries whose pool node
    // went with a scene are dropped on the next lookup.
    static std::map<const PooledBehaviour*, Ref<Pool>>& pools();

    RingQueue<Ref<PooledBehaviour>> objects;            ///< copies ready to hand out
    std::vector<Ref<PooledBehaviour>> disabledObjects;   ///< returned since the last frame
    Ref<PooledBehaviour> prefab;                         ///< the template
    std::vector<Ref<PooledBehaviour>> PreloadTargets;    ///< for level data; the pool never reads it

    static Pool* GetPool(PooledBehaviour* prefab);
    // A new pool grows by `warmupCount` first; an existing one is returned as it is.
    static Pool* GetPool(PooledBehaviour* prefab, int warmupCount);
    static void MakePool(PooledBehaviour* prefab, bool isParticle);
    static void InitPool();
    static void CleanPool();

    PooledBehaviour* Get();
    void GrowPool(int count);
    void AddObjectToAvailable(PooledBehaviour* copy);
    void Update() override;
    void MakeDisabledObjectsChildren();
    void Clean();

private:
    size_t made_ = 0;  // copies made so far
    static Pool* Find(const PooledBehaviour* prefab);
    static Pool* Create(PooledBehaviour* prefab, int growBy);
};
