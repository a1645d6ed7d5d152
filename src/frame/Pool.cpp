/*
 * Reuses copies of template objects instead of making and destroying them each time. A static map
 * leads from a template to its pool, and GetPool builds and fills a pool when the map has none.
 * Get draws from the front of a queue; a copy that is disabled re-enters at its back through the
 * delegate GrowPool bound. The next Update then moves returned copies that are still inactive
 * under the pool's node.
 */
#include "frame/Pool.h"

#include "platform/core/Log.h"
#include "platform/data/Levels.h"
#include "platform/data/Reflection.h"

REGISTER_COMPONENT(Pool)
void Pool::Reflect(TypeBuilder<Pool>& t) { t.Field("PreloadTargets", &Pool::PreloadTargets); }

std::map<const PooledBehaviour*, Ref<Pool>>& Pool::pools() {
    static std::map<const PooledBehaviour*, Ref<Pool>> map;
    return map;
}

Pool* Pool::Find(const PooledBehaviour* prefab) {
    auto& map = pools();
    auto it = map.find(prefab);
    if (it == map.end()) return nullptr;
    if (!it->second) {  // its node went with the previous scene
        map.erase(it);
        return nullptr;
    }
    return it->second.Get();
}

Pool* Pool::Create(PooledBehaviour* prefab, int growBy) {
    GameObject* node = GameObject::Create("Pool-" + prefab->Name());
    Pool* pool = node->AddComponent<Pool>();
    pool->prefab = prefab;
    // Entered before the copies are made, so a lookup of the same template during GrowPool already
    // finds this pool.
    pools()[prefab] = pool;
    pool->GrowPool(growBy);
    return pool;
}

Pool* Pool::GetPool(PooledBehaviour* prefab) {
    if (!prefab) return nullptr;
    if (Pool* p = Find(prefab)) return p;
    return Create(prefab, prefab->InitialPoolSize());
}

// A warmupCount below 1 still makes a pool, only an empty one; the first Get then grows it by the
// template's own size.
Pool* Pool::GetPool(PooledBehaviour* prefab, int warmupCount) {
    if (!prefab) return nullptr;
    if (Pool* p = Find(prefab)) return p;
    return Create(prefab, warmupCount);
}

void Pool::MakePool(PooledBehaviour* prefab, bool) { GetPool(prefab); }

// Empties the map without running Clean on the pools; the next GetPool for a template makes a new
// one.
void Pool::InitPool() { pools().clear(); }

void Pool::CleanPool() {
    // Keys are gathered first and erased after the loop, because erasing the current entry would
    // invalidate the iterator the loop stands on.
    std::vector<const PooledBehaviour*> cleaned;
    for (auto& [prefab, pool] : pools()) {
        if (!prefab->OneTimeUse) continue;
        Log::Info("Cleaning : " + prefab->Name());
        cleaned.push_back(prefab);
        if (pool) pool->Clean();
    }
    for (auto* p : cleaned) pools().erase(p);
}

void Pool::Clean() {
    // Copies returned since the last Update may still sit under another parent, so they are
    // destroyed one by one; those already parked go with the pool's node.
    for (auto& copy : disabledObjects)
        if (copy) GameObject::Destroy(copy->gameObject());
    disabledObjects.clear();
    GameObject::Destroy(gameObject());
}

void Pool::GrowPool(int count) {
    PooledBehaviour* tmpl = prefab.Get();
    if (!tmpl || count < 1) return;
    // Room for every copy at once in the queue, the list of those just returned and under
    // the pool's node, made now with the copies: all of them coming back together later
    // (a full intake emptied, a table leaving) then takes nothing from the heap.
    made_ += size_t(count);
    objects.reserve(made_);
    disabledObjects.reserve(made_);
    transform()->ReserveChildren(made_);
    for (int i = 0; i < count; ++i) {
        auto* copy = Instantiate(tmpl);
        if (!copy) return;
        // The number restarts at 0 with every growth, so copies from different batches can share a
        // name.
        copy->gameObject()->SetName(copy->gameObject()->Name() + " " + std::to_string(i));
        Ref<PooledBehaviour> ref(copy);
        // Must be bound before the copy is switched off below: that first disable is what puts a
        // new copy in the queue.
        copy->OnDestroyEvent = Delegate<>::Bind(this, [this, ref] {
            if (ref) AddObjectToAvailable(ref.Get());
        });
        copy->ObjectInitiated();
        // Its disable handler hands it to the queue.
        copy->gameObject()->SetActive(false);
    }
}

void Pool::AddObjectToAvailable(PooledBehaviour* copy) {
    disabledObjects.push_back(copy);
    objects.push_back(copy);
}

PooledBehaviour* Pool::Get() {
    PooledBehaviour* tmpl = prefab.Get();
    // The second pass serves what the first one made. With a size of 5 and an empty queue, the
    // first pass grows the pool by 5, and the second returns one copy and leaves 4 queued.
    for (int attempt = 0; attempt < 2; ++attempt) {
        while (!objects.empty()) {
            Ref<PooledBehaviour> next = objects.front();
            objects.pop_front();
            if (next) return next.Get();  // a copy destroyed elsewhere is skipped
        }
        if (!tmpl || tmpl->InitialPoolSize() < 1) break;
        GrowPool(tmpl->InitialPoolSize());
    }
    Log::Error("pool '" + Name() + "': cannot hand out a copy (initialPoolSize " +
               std::to_string(tmpl ? tmpl->InitialPoolSize() : 0) + ")");
    return nullptr;
}

void Pool::Update() { MakeDisabledObjectsChildren(); }

void Pool::MakeDisabledObjectsChildren() {
    if (disabledObjects.empty()) return;
    // A copy drawn again and activated since its return stays where its new user put it.
    for (auto& copy : disabledObjects)
        if (copy && !copy->gameObject()->ActiveInHierarchy()) copy->transform()->SetParent(transform(), false);
    disabledObjects.clear();
}
