#pragma once
// A patch of floor that asks for items. A carrier standing still in it (the player with the
// finger up, a worker that allows it) gives up the required items one every DepleteRate
// seconds; each flies to ResourceCollectPoint and counts when it lands. When nothing more
// is wanted the area finishes and tells what it sells (UnlockTarget, an ISpendable).
//
// Subclasses fill RequiredItems_dict (BuildRequired) and then call Initiate; BuildArea does
// so when it starts, UpgradeArea each time its building arms the next step.
//
//   {"type": "BuildArea", "saveMode": "Temporary", "DepleteRate": 0.12,
//    "ResourceCollectPoint": {"ref": "garden_collect"}, "UnlockTarget": {"ref": "garden_tile"},
//    "resourcePanel": {"ref": "garden_panel"},
//    "RequiredItems": [{"Type": "Bean_brown", "Count": 5}], "LinkedAreas": [{"ref": "next_area"}]}
//
// The object needs a trigger collider (the volume carriers stand in) and, unless saveMode
// is None, a "guid": it keys the saved progress.
#include <map>
#include <string>
#include <vector>

#include "frame/SaveMode.h"
#include "items/IItemContainer.h"
#include "items/Item.h"
#include "items/RequiredItem.h"
#include "platform/core/Behaviour.h"
#include "platform/core/Event.h"
#include "platform/core/MapNodes.h"
#include "platform/core/Routine.h"
#include "platform/data/PersistentId.h"
#include "spending/ISpendable.h"

class ResourcePanel;

class SpendArea : public Behaviour {
    COFFEE_COMPONENT(SpendArea, Behaviour)

    // One carrier standing in the area and its pull routine (empty until it asks).
    struct CarrierEntry {
        Ref<IItemContainer> carrier;
        RoutineHandle routine;
        int overlaps = 0;  ///< its volumes inside ours; it leaves when the last one does
    };

    std::map<ItemType, int> RequiredItems_dict;  ///< still wanted per type; the panel reads this map
    SaveMode saveMode = SaveMode::None;          ///< which save event writes the remaining counts
    Ref<ResourcePanel> resourcePanel;            ///< optional floating panel of what is still wanted
    Ref<Transform> ResourceCollectPoint;         ///< where pulled items fly to
    static constexpr size_t kItemsInFlight = 32;  ///< room made under it for items on their way
    Ref<Component> UnlockTarget;                 ///< what the area sells; must implement ISpendable
    Ref<ISpendable> Target;                      ///< UnlockTarget as ISpendable, taken by Initiate
    float DepleteRate = 0;                       ///< seconds before the first item and between two, >= 0; read once when created
    bool DepleteAll = false;                     ///< after the price, also take everything else the carrier holds
    std::vector<CarrierEntry> CurrentCarriers;   ///< carriers inside, at most one entry each
    Wait::Seconds DepleteWait{0};                ///< DepleteRate, as taken when the area was created
    int TypesCount = 0;                          ///< number of item types, taken by Initiate
    bool Priority = false;                       ///< set by ForceAsPriority; recorded only
    Wait::EndOfFrame FrameWait;                  ///< what a pull waiting for its turn waits for
    Ref<PersistentId> GUID;                      ///< this object's id, taken when created

    // The area's own node is active.
    bool CanSpend() const;
    // The stem of every saved key: this object's guid text (empty without one).
    virtual std::string SaveKey() const;
    // The saved finished flag; always false when saveMode is None.
    bool HasBuilt() const;

    // Pulls from `container` outside the trigger mechanism (the drive-through loads a car's
    // order from its shelf this way); `DepleteCallBack` runs when the pull has ended.
    RoutineHandle ManualDepletion(IItemContainer* container, Delegate<> DepleteCallBack);
    // The deplete callback registered with carriers that walk in: true starts the pull for
    // that carrier (ignored while its pull still runs), false stops it. The carrier stays
    // engaged either way.
    void StartDepletion(IItemContainer* container, bool Deplete);
    // Arrival of one pulled item.
    virtual void onItemReach(Item* item);
    // Everything wanted has arrived.
    virtual void Finish();
    void SaveData();
    void ForceAsPriority();
    // Set-up after RequiredItems_dict is filled: save subscription, target, panel.
    void Initiate();
    bool IsEngaged(const IItemContainer* container) const;

    void Awake() override;
    void OnDisable() override;
    void OnTriggerEnter(Collider* other) override;
    void OnTriggerExit(Collider* other) override;

protected:
    // The creation step (id, waits); runs once, from Awake or from whoever arms the area
    // before it was ever active.
    void Create();
    // RequiredItems_dict anew from the level's list, or from the saved counts when this
    // area saves and has them.
    void BuildRequired(const std::vector<RequiredItem>& items);
    // Whether an arrival of this type still counts.
    bool StillRequired(ItemType type) const;
    std::string Who() const;

private:
    Routine DepleteItems(Ref<IItemContainer> carrier, Delegate<> DepleteCallBack);
    // Takes one item of `type` from `carrier` and sends it to the collect point; false when
    // the carrier has none left.
    bool Send(IItemContainer* carrier, ItemType type, const Delegate<Item*>& onArrive);
    // Arrival of an item taken beyond the price (DepleteAll).
    void OnSurplusReach(Item* item);
    Event<>* SaveEvent() const;
    void UnsubscribeSave();
    CarrierEntry* Find(const IItemContainer* carrier);
    DepleteCallBack Callback() { return DepleteCallBack(this, &SpendArea::StartDepletion); }
    void Disengage(size_t index);

    bool created_ = false;
    std::map<ItemType, int> inFlight_;  // items sent toward the price that have not landed yet
    // The two maps' nodes while they are not in use, so building them anew (every car and
    // customer that arrives does) takes nothing from the heap.
    MapNodes<std::map<ItemType, int>> nodes_;
};

// Notes.
//
// Taking turns: a carrier's Isdepleting flag says some area is pulling from it. A pull waits
// its first DepleteRate, then frame by frame until the flag is clear, and claims it. Only the
// pull that claimed the flag clears it, when it ends, is stopped, or dies with its area
// (hidden, destroyed): a pull still waiting for its turn never frees another area's claim.
//
// Counting: an item counts toward the price when it lands, but one on its way is not taken
// twice: a pull takes only what is still wanted minus what is already flying in, so a carrier
// that steps out and in again gives no item that would vanish as surplus. An arrival counts
// only while its type is still wanted (two areas pulling from one carrier at once can still
// overshoot); the rest just go back to their pool. So the area finishes once per arming, on
// the arrival that meets the price.
//
// Engagement counts the carrier's volumes inside ours, as containers do. An inactive area
// hears no exits, so OnDisable lets go of everyone; carriers still inside engage again when
// it comes back. Finishing lets go of everyone too, also of a carrier that still stands in
// the area of the next upgrade step: it engages again when it walks in anew.
//
// Saving: remaining counts go out with the save event of saveMode until the area finishes;
// the finished flag is written at once when it does (BuildArea and UpgradeArea alike stop
// writing counts then; an upgrade area subscribes again when it is armed for its next step).
