#include "platform/physics/BulletMemory.h"

#include <LinearMath/btAlignedAllocator.h>
#include <LinearMath/btPoolAllocator.h>

#include <array>
#include <cstdlib>

namespace {

// Block sizes in steps of 32 bytes up to 256 (what Bullet asks for includes the room its
// aligned allocator adds for alignment). A class grows by one pool of kBlocksPerPool blocks
// whenever all of its pools are full, up to kPoolsPerClass pools; past that, the heap.
constexpr size_t kStep = 32;
constexpr size_t kClasses = 8;
constexpr size_t kLargestPooled = kStep * kClasses;
constexpr int kBlocksPerPool = 256;
constexpr size_t kPoolsPerClass = 64;

struct SizeClass {
    std::array<btPoolAllocator*, kPoolsPerClass> pools{};
    size_t count = 0;
    size_t hint = 0;  // the pool that last had room
};

struct State {
    std::array<SizeClass, kClasses> classes;
    uint64_t heapAllocations = 0;
    bool installed = false;
};

State& Memory() {
    static State state;  // never destroyed, see the header
    return state;
}

void* FromHeap(size_t size) {
    ++Memory().heapAllocations;
    return std::malloc(size);
}

void* Hook(size_t size) { return BulletMemory::Allocate(size); }
void Unhook(void* block) { BulletMemory::Free(block); }

}  // namespace

void BulletMemory::Install() {
    State& s = Memory();
    if (s.installed) return;
    s.installed = true;
    btAlignedAllocSetCustom(Hook, Unhook);
}

void* BulletMemory::Allocate(size_t size) {
    if (size == 0 || size > kLargestPooled) return FromHeap(size);
    SizeClass& c = Memory().classes[(size - 1) / kStep];
    for (size_t i = 0; i < c.count; ++i) {
        const size_t at = (c.hint + i) % c.count;
        if (c.pools[at]->getFreeCount() > 0) {
            c.hint = at;
            return c.pools[at]->allocate(int(size));
        }
    }
    if (c.count == kPoolsPerClass) return FromHeap(size);
    // The pool's own block is large, so it comes from the heap through this same hook.
    const int blockSize = int(((size - 1) / kStep + 1) * kStep);
    c.pools[c.count] = new btPoolAllocator(blockSize, kBlocksPerPool);
    c.hint = c.count++;
    return c.pools[c.hint]->allocate(int(size));
}

void BulletMemory::Free(void* block) {
    if (!block) return;
    for (SizeClass& c : Memory().classes)
        for (size_t i = 0; i < c.count; ++i)
            if (c.pools[i]->validPtr(block)) {
                c.pools[i]->freeMemory(block);
                return;
            }
    std::free(block);
}

BulletMemory::Counts BulletMemory::Current() {
    Counts out;
    const State& s = Memory();
    out.heapAllocations = s.heapAllocations;
    for (const SizeClass& c : s.classes)
        for (size_t i = 0; i < c.count; ++i) {
            out.pooledBlocks += size_t(c.pools[i]->getMaxCount());
            out.pooledInUse += size_t(c.pools[i]->getUsedCount());
        }
    return out;
}
