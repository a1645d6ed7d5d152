#pragma once
// Makes new items of one template and puts them where a carrier can pick them up: on grid
// slots (factory output), on hanging points (trees) or thrown with a push. The owner
// decides when: it calls Spawn whenever HasSpace holds and its own timing allows.
#include "items/Item.h"
#include "platform/core/Behaviour.h"
#include "platform/core/Event.h"

class ItemSpawner : public Behaviour {
    COFFEE_COMPONENT(ItemSpawner, Behaviour)

    Ref<Item> TargetItem;  ///< the template new items are drawn from (through its pool)
    Event<> OnFreeingUp;   ///< a full grid spawner had a slot freed

    virtual bool HasSpace() const { return true; }
    virtual void Initiate() {}
    // `Saved` is true while saved items are re-created; no spawner treats them differently.
    virtual Item* Spawn(bool Saved) = 0;
    virtual void SetMaxIndex(int Index) = 0;

protected:
    // A fresh item under this spawner's node, or nullptr (with an error line) without a template.
    Item* CreateItem();
    std::string Who() const;
};
