#pragma once
// A priced patch of floor paid in money. While the player stands in it with the finger up,
// the wallet pays in growing bites (VPCCurve at the note's index), each bite flying as a
// banknote from the player to CollectPoint; when the last note lands the target is bought
// (JustUnlocked), the area hides and the next areas appear. What is still to pay survives
// a restart.
//
//   {"type": "CashArea", "CashAmount": 20, "Target": {"ref": "machine"},
//    "Cash_pref": {"template": "CashNote"}, "CashSpawnRate": 0.05,
//    "CollectPoint": {"ref": "machine_area_point"}, "UIPanel": {"ref": "machine_area_panel"},
//    "VPCCurve": [[0, 1], [10, 5], [40, 20]], "ConnectedAreas": [{"ref": "garden_area"}]}
//
// The object needs a trigger collider and a "guid" (it keys what is still to pay).
#include <string>
#include <vector>

#include "items/IItemContainer.h"
#include "platform/core/Behaviour.h"
#include "platform/core/Curve.h"
#include "platform/core/Routine.h"
#include "platform/data/PersistentId.h"
#include "spending/ISpendable.h"

class Cash;
class ClipPlayer;
class Image;
class ResourcePanel;

class CashArea : public Behaviour {
    COFFEE_COMPONENT(CashArea, Behaviour)

    int CashAmount = 0;                     ///< the price
    Ref<Component> Target;                  ///< what is bought; must implement ISpendable
    Ref<Cash> Cash_pref;                    ///< template of the flying banknote
    float CashSpawnRate = 0;                ///< seconds before the first note and between two, >= 0; read once when created
    Ref<Transform> CollectPoint;            ///< where the notes fly to
    Ref<ResourcePanel> UIPanel;             ///< optional; shows what is still to pay
    Curve VPCCurve;                         ///< value of note i is trunc(VPCCurve(i)); VPCCurve(0) >= 1
    Ref<ClipPlayer> Anim;                   ///< optional; rewound and played at every note that lands
    Ref<Image> Fill_img;                    ///< optional; a filled image showing the share paid so far
    Ref<PersistentId> Guid;                 ///< this object's id, taken when created
    int CurrentAmount = 0;                  ///< still to pay, counting notes that have landed
    int CalculateAmount = 0;                ///< still to pay, counting notes already sent; what is saved
    Ref<ISpendable> TargetBuilding;         ///< Target as ISpendable, taken when the area starts
    Ref<IItemContainer> CurrentContainer;   ///< the player while inside
    RoutineHandle CurrentDepletion;         ///< the running payment, if any
    Wait::Seconds DepleteWait{0};           ///< CashSpawnRate, as taken when created
    bool Closed = false;                    ///< paid off
    std::vector<Ref<GameObject>> ConnectedAreas;  ///< shown once the area is paid (the next areas)

    // The key of what is still to pay: guid text + "Cash".
    std::string Key() const;

    // The deplete callback registered with the player: true starts paying (ignored while a
    // payment runs or once paid), false stops it.
    void StartDepletion(IItemContainer* container, bool Deplete);
    // Arrival of one banknote.
    void GetMoney(Cash* cash);
    // Paid off: runs once.
    virtual void Finished();
    // Shows the areas that follow this one.
    virtual void UnlockAreas();
    void SaveData();

    void Awake() override;
    void Start() override;
    void OnDisable() override;
    void OnTriggerEnter(Collider* other) override;
    void OnTriggerExit(Collider* other) override;

protected:
    std::string Who() const;

private:
    Routine Payment();
    // The value of note `index`: the curve's value truncated, never below 1.
    int Bite(int index) const;
    // A note of `value` has landed (or, without a note, counts as landed).
    void Landed(int value);
    void ShowPaid();
    // Stops paying and lets go of the player.
    void Release();

    int playerOverlaps_ = 0;  // the player's volumes inside ours
};

// Notes.
//
// Two amounts: CalculateAmount falls when a note leaves (the wallet has lost that money, so
// it is what the payment reads and what is saved), CurrentAmount when a note lands (the
// panel and the finish follow it). A restart mid-payment therefore resumes with the notes
// that were in the air counted as paid, exactly as the wallet counted them as spent.
//
// Bites: the first is trunc(VPCCurve(0)) (or what is left), and the wallet must hold all of
// it; after each note the next bite is the smallest of what is left, the curve at the next
// index and the wallet, but at least 1, so a nearly empty wallet pays its last coins one
// wait at a time, and bites grow back as the wallet refills. A refused bite is tried again
// after the wait.
//
// The player comes in with several volumes (body, pick-up volume, stick): they are counted,
// and the player leaves when the last one does. Payment stops when the player is gone.
