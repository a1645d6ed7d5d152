#pragma once
// Where Bullet's memory comes from. Its small blocks (broad-phase proxies, the nodes of its
// bounding-volume trees, pair and contact bookkeeping) are taken from pools that keep what
// is given back, so a collider switched off and on again, or a body that comes to rest and
// moves again, costs no heap allocation once the pools have grown to the most the game has
// needed at once. Bigger blocks (bodies, shapes, arrays) go to the heap as before.
//
// The pools go in through Bullet's own hook (btAlignedAllocSetCustom) when the first physics
// world is made. Like the rest of the engine they are used from the main thread only. They
// are never freed: a Bullet object destroyed late at exit may still hand a block back.
#include <cstddef>
#include <cstdint>

namespace BulletMemory {

/// Puts the pools in charge of Bullet's allocations; later calls do nothing. Blocks Bullet
/// took from the heap before are still given back to the heap.
void Install();

/// What Bullet's hook calls: a pooled block for small sizes, else one from the heap.
void* Allocate(size_t size);
void Free(void* block);

struct Counts {
    uint64_t heapAllocations = 0;  ///< blocks taken from the heap through the hook so far
    size_t pooledBlocks = 0;       ///< room in the pools, in blocks
    size_t pooledInUse = 0;        ///< of them, held by Bullet now
};
Counts Current();

}  // namespace BulletMemory
