#pragma once
// A stationary holder of one item type: the bean intake of a factory, the cup shelf of the
// drive-through window. Carriers standing in its trigger volume unload into it one item
// every DepleteRate seconds, each item flying to its own slot; consumers take items out
// with GetItem. Its count label shows while the player is near, its warning while it is
// empty, and its count survives a restart (saved on LevelLoad::OnSaveData).
//
// Subclasses decide where the slots are (HasSpace, Getpos) and run the base creation step
// first when they override Awake.
#include <string>
#include <vector>

#include "items/IItemContainer.h"
#include "items/Item.h"
#include "items/ItemType.h"
#include "platform/core/Behaviour.h"
#include "platform/core/Event.h"
#include "platform/core/Routine.h"

class ItemTypeData;
class TextLabel3D;

class Container : public Behaviour, public IItemContainer {
    COFFEE_COMPONENT(Container, Behaviour)

    // One engaged carrier and its transfer routine (empty until it asks to start).
    struct CarrierEntry {
        Ref<IItemContainer> carrier;
        RoutineHandle routine;
        bool isPlayer = false;  ///< remembered, so a carrier that vanished still clears HasPlayer
        int overlaps = 0;       ///< its colliders inside our volume; it leaves when the last one does
    };

    ItemType Type = ItemType::Bean_red;  ///< the only item type it holds
    float DepleteRate = 0;               ///< seconds between two items taken from a carrier, >= 0; read once when created
    std::vector<CarrierEntry> CurrentCarriers;  ///< engaged carriers, at most one entry each
    Wait::EndOfFrame FrameWait;                 ///< what an idle transfer routine waits for
    Wait::Seconds DepleteDelay{0};              ///< DepleteRate, as taken when the container was created
    std::vector<Ref<Item>> ContainedItems;      ///< held items, top = back(); items still flying in count
    Ref<TextLabel3D> Num_txt;                   ///< the count label, "3/12" (shown near the player)
    Ref<GameObject> EmptyWarning;               ///< shown while the container is empty
    Ref<ItemTypeData> TypeData;                 ///< catalogue that re-creates saved items
    Ref<GameObject> TargetGUID;                 ///< the object whose guid keys the saved count (this one or another)
    Event<> OnItemContain;                      ///< raised each time an item lands
    int MaxAmount = 0;                          ///< capacity, >= 0; set through SetMaxAmount
    bool HasPlayer = false;                     ///< the player is engaged

    // ---- IItemContainer: a container is a holder too, but it never asks areas to drain it.
    Vec3 BasePos() const override;
    Item* GetItem(ItemType Type) override;
    int ItemCount(ItemType Type) const override;
    bool HasItemType(ItemType Type) const override;
    bool IsPlayer() const override { return false; }
    bool AutoDeplete() const override { return true; }
    bool Isdepleting() const override { return false; }
    void SetIsdepleting(bool) override {}
    void AddForDepleteCallBack(const DepleteCallBack&, bool) override {}
    void RemoveFromDepleteCallBack(const DepleteCallBack&) override {}

    virtual bool HasSpace() const = 0;
    // The local position for the next item (a slot may be taken by asking).
    virtual Vec3 Getpos() = 0;
    virtual void onItemReach(Item* item);
    virtual void SetMaxAmount(int Amount);
    // Pops the top item; the caller flies or disables it. Callers check HasItem first.
    virtual Item* GetItem();
    virtual void UpdateUI();

    bool HasItem() const { return !ContainedItems.empty(); }
    float FillPortion() const;
    int StackSize() const { return int(ContainedItems.size()); }

    // The deplete callback this container registers with carriers: true starts the transfer
    // routine for that carrier (a start while its routine still runs is ignored, so a worker
    // repeating its request keeps one routine), false stops it. The carrier stays engaged.
    void StartDepletion(IItemContainer* carrier, bool Deplete);
    // Receives one item: it flies to the next slot and counts at once.
    void PutItem(Item* item);
    // Hides the count label (the delayed call "DeactiveCounter").
    void DeactiveCounter();
    void SaveData();
    // id + "_Container_" + type name, id from TargetGUID's object; empty without a guid.
    std::string SaveKey() const;
    bool IsEngaged(const IItemContainer* carrier) const;
    // What the count label reads ("" without a label).
    std::string CounterText() const;

    void Awake() override;
    void Start() override;
    void OnDisable() override;
    void OnTriggerEnter(Collider* other) override;
    void OnTriggerExit(Collider* other) override;

protected:
    // Whether Getpos can give a position right now. Grids always can (an index past the
    // grid wraps); slot lists run out.
    virtual bool HasFreePosition() const { return true; }
    void SetCounterText(const std::string& text);
    void ShowNode(GameObject* node, bool show);
    Item* PopItem();

private:
    Routine DepleteItems(Ref<IItemContainer> carrier);
    CarrierEntry* Find(const IItemContainer* carrier);
    DepleteCallBack Callback() { return DepleteCallBack(this, &Container::StartDepletion); }
    void Disengage(size_t index);
    void DropVanishedCarriers();
    void RestoreSaved();
    std::string Who() const;
};

// Notes.
//
// One transfer per carrier: the carrier decides when items move (CallDepleteCallBack), the
// container how fast. A start that arrives while that carrier's routine still runs is
// dropped rather than restarting it, so a worker repeating its request every second keeps
// the rhythm of its first one and a later stop (or leaving) ends the only routine there is.
//
// Engagement counts the carrier's volumes inside ours: a carrier with a body and a pick-up
// volume enters twice and has left only when both have. An inactive container hears no
// exits, so OnDisable lets go of every carrier; those still standing inside engage again
// when it comes back. A carrier destroyed inside arrives as a null exit and is dropped.
//
// The count label: Num_txt is a world text label; its node is shown and hidden here and its
// text is the count ("3/12").
//
// Saving: the key is TargetGUID's guid, not the container's own, so a factory's intake
// keys by the factory. The level checker asks for that guid on objects placed in a scene;
// inside a template the guid comes with each placed copy.
