#pragma once
// The pile of banknotes at a seat or service point. Payers throw their notes onto its next
// slot (GetPos, then AddCash); when the player walks into its volume the pile empties itself
// note by note, the most recent first, each note going on to the wallet, while a floating
// "$" label counts what the pile held plus whatever lands meanwhile.
//
//   {"type": "CashStack", "CellsCount": [2, 5, 2], "Size": [0.5, 0.06, 0.3],
//    "DepleteRate": 0.05, "PopUp": {"template": "MoneyPopUp"}}
//
// The object needs a trigger Collider of its own: the volume the player walks into.
#include <cstdint>
#include <vector>

#include "customers/Cash.h"
#include "customers/MoneyPopUp.h"
#include "platform/core/Behaviour.h"
#include "platform/core/Routine.h"
#include "stations/GridSpace.h"

class CashStack : public Behaviour {
    COFFEE_COMPONENT(CashStack, Behaviour)

    Vec3Int CellsCount;          ///< note slots along x (columns), y (layers) and z (rows), each >= 1
    Vec3 Size;                   ///< size of one slot along x, y and z, metres
    float DepleteRate = 0;       ///< seconds between two notes while the pile empties, >= 0
    Ref<MoneyPopUp> PopUp;       ///< template of the floating sum label
    GridSpace Space;             ///< slot geometry, made when created
    std::vector<Ref<Cash>> Cashes;  ///< the notes on the pile, top = back()
    /// Room made for notes up front: a busy table's pile reaches a few dozen before it is
    /// collected, and one that grows in play would take from the heap.
    static constexpr size_t kNotesReserved = 64;
    RoutineHandle CurrentDeplete;   ///< the running emptying, if any
    Wait::Seconds DepleteWait{0};   ///< DepleteRate, as taken when created
    Ref<MoneyPopUp> CurrentPopup;   ///< the label of the current (or last) emptying

    // World position of the slot the next note takes.
    Vec3 GetPos() const;
    // The note is on the pile (and counted) from now on, even while it is still flying.
    virtual void AddCash(Cash* note);
    // Starts an emptying if none runs and a note lies here, with a 30 ms pulse.
    void Deplete();
    // An emptying found the pile empty.
    virtual void FullDeplete() {}

    int Amount() const { return CashAmount; }
    // The money this pile holds that nobody else counts (see UIManager's ledger).
    virtual int64_t MoneyHeld() const { return CashAmount; }
    int NoteCount() const { return int(Cashes.size()); }
    bool IsDepleting() const { return CurrentDeplete.IsRunning(); }
    // The label counting for this pile now, or nullptr once it played out and went back to
    // its pool (where another pile or a tip may have drawn it since).
    MoneyPopUp* ActivePopup() const;

    void Awake() override;
    void OnTriggerEnter(Collider* other) override;
    void OnTriggerStay(Collider* other) override;

protected:
    int32_t CashAmount = 0;  ///< sum of Value over the notes on the pile

    // The centre of the pile's footprint on the world axes (the node's turn plays no part).
    Vec3 CenterPoint() const;
    // An emptying is about to start (the pile holds a note).
    virtual void DepleteStarted() {}
    // `note` has just left the pile; CashAmount no longer counts it.
    virtual void NoteTaken(Cash& /*note*/) {}

private:
    Routine DepleteCash();
    void ShowPopup();
    uint32_t popupReturns_ = 0;  // CurrentPopup's return count when this pile drew it
};
