/*
 * Fills a grid from its lowest free slot and saves only how many slots are taken. SetMaxIndex
 * supplies slot numbers, Initiate builds the grid and re-creates the saved items through Spawn,
 * and ItemPicked returns a slot when its item leaves. FreeSpaces is the shared state: a missing
 * list means no slot count has been set yet, while an empty one means the grid is full.
 */
#include "stations/ItemSpawner_grid.h"

#include <algorithm>

#include "frame/LevelLoad.h"
#include "platform/core/Log.h"
#include "platform/data/Reflection.h"
#include "platform/physics/Rigidbody.h"
#include "platform/prefs/Prefs.h"

REGISTER_COMPONENT(ItemSpawner_grid)
void ItemSpawner_grid::Reflect(TypeBuilder<ItemSpawner_grid>& t) {
    t.Field("Cells", &ItemSpawner_grid::Cells)
        .Field("Size", &ItemSpawner_grid::Size)
        .Field("StartPoint", &ItemSpawner_grid::StartPoint)
        .Field("DefaultMaxIndex", &ItemSpawner_grid::DefaultMaxIndex);
    t.Method("Initiate", &ItemSpawner_grid::Initiate).Method("SaveData", &ItemSpawner_grid::SaveData);
    // The guid is the key under which the count is saved.
    t.NeedsGuid();
    t.Validate([](ItemSpawner_grid& s, ReadContext& ctx) {
        const std::string who = "'" + s.Name() + "' (" + s.GetTypeInfo().name + "): ";
        if (s.Cells.x < 1 || s.Cells.y < 1 || s.Cells.z < 1)
            ctx.Problem(who + "Cells needs at least 1 cell along each axis, is [" + std::to_string(s.Cells.x) +
                        ", " + std::to_string(s.Cells.y) + ", " + std::to_string(s.Cells.z) + "]");
        if (s.DefaultMaxIndex < 0)
            ctx.Problem(who + "DefaultMaxIndex must be 0 or more, is " + std::to_string(s.DefaultMaxIndex));
    });
}

bool ItemSpawner_grid::HasSpace() const { return FreeSpaces && !FreeSpaces->empty(); }

int ItemSpawner_grid::SpaceCount() const { return FreeSpaces ? int(FreeSpaces->size()) : 0; }

std::string ItemSpawner_grid::SaveKey() const { return PersistentIdOf(gameObject()); }

void ItemSpawner_grid::SetMaxIndex(int Index) {
    if (!FreeSpaces) FreeSpaces.emplace();
    // Going from 4 to 6 adds slots 4 and 5. Numbers below the old MaxIndex are already free or
    // held by an item, so adding them again would put two items in one slot.
    for (int i = MaxIndex; i < Index; ++i) FreeSpaces->push_back(i);
    MaxIndex = Index;
}

void ItemSpawner_grid::Initiate() {
    if (!GridSystem) GridSystem = GridSpace(StartPoint, Cells, Size);
    GUID = GetComponent<PersistentId>();
    // A list made by an earlier SetMaxIndex call wins over the default.
    if (!FreeSpaces) SetMaxIndex(DefaultMaxIndex);
    // An owner that initiates twice must not make every save write twice.
    const Delegate<> save(this, &ItemSpawner_grid::SaveData);
    if (!LevelLoad::OnSaveData.Contains(save)) LevelLoad::OnSaveData.Add(save);

    const std::string key = SaveKey();
    if (key.empty()) {
        Log::Error(Who() + ": no guid on its object; its spawned items are neither saved nor restored");
        return;
    }
    const int n = Prefs::GetInt(key, 0);
    // Only the count is restored, not the layout: items that held slots 0, 2 and 5 come back in 0,
    // 1 and 2, given at least 3 free slots.
    for (int i = 0; i < n; ++i) {
        if (!HasSpace()) {
            Log::Error(Who() + ": only " + std::to_string(i) + " of " + std::to_string(n) +
                       " saved items have a free slot (set the slot count before Initiate)");
            break;
        }
        if (!Spawn(true)) break;
    }
}

Item* ItemSpawner_grid::Spawn(bool /*Saved*/) {
    if (!HasSpace()) {
        Log::Error(Who() + ": Spawn without a free slot");
        return nullptr;
    }
    // SetMaxIndex may already have made free slots before Initiate builds the grid, so the check
    // above does not cover this.
    if (!GridSystem) {
        Log::Error(Who() + ": Spawn before Initiate");
        return nullptr;
    }
    Item* item = CreateItem();
    if (!item) return nullptr;
    // The list is in the order slots came free, so the lowest has to be searched for: from 5, 2, 7
    // it picks 2.
    auto lowest = std::min_element(FreeSpaces->begin(), FreeSpaces->end());
    const int slot = *lowest;
    // An unrotated offset: the grid lies along the world axes whatever the spawner's turn.
    item->transform()->SetPosition(transform()->Position() + GridSystem->GetPos(slot));
    // ItemPicked reads this number back to know which slot to free, so it must not change while
    // the item waits here.
    item->OrderIndex = slot;
    // A pooled item keeps its OnPick list between lives; one entry per spawner is enough.
    const Delegate<Item*> picked(this, &ItemSpawner_grid::ItemPicked);
    if (!item->OnPick.Contains(picked)) item->OnPick.Add(picked);
    // Kinematic, so that physics does not push the item off its slot.
    if (item->rb) item->rb->SetKinematic(true);
    // Erased only once the item exists, so a failed creation leaves the slot free.
    FreeSpaces->erase(lowest);
    return item;
}

void ItemSpawner_grid::ItemPicked(Item* item) {
    if (!item) return;
    if (!OnFreeingUp.Empty() && !HasSpace()) OnFreeingUp.Raise();
    if (!FreeSpaces) FreeSpaces.emplace();
    FreeSpaces->push_back(item->OrderIndex);
    // Unhooked so that a later pick of the same item, after it has left this grid, does not free
    // the slot again.
    item->OnPick.Remove(this, &ItemSpawner_grid::ItemPicked);
}

void ItemSpawner_grid::SaveData() {
    const std::string key = SaveKey();
    // With 8 usable slots and 5 of them free, 3 is saved.
    if (!key.empty()) Prefs::SetInt(key, MaxIndex - SpaceCount());
}
