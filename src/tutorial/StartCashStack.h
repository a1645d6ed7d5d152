#pragma once
// The cash the player starts a level with, lying on the floor as a pile of notes. It fills
// itself when it starts (StartAmount in notes of its template's Value, the last one holding
// the rest) unless it was collected in an earlier run, and hides once it has been emptied.
// As a tutorial step it begins at once and is done when the pile is empty.
//
//   {"type": "StartCashStack", "cash_pref": {"template": "CashNote"}, "StartAmount": 45,
//    "CellsCount": [2, 4, 2], "Size": [0.5, 0.06, 0.3], "DepleteRate": 0.05,
//    "PopUp": {"template": "MoneyPopUp"}}
//
// Quitting while it empties neither loses nor doubles the money: "StartCash" is stored
// the moment the emptying starts, and from then on every note still on the pile counts as
// money on its way to the wallet (saved with it, as flying cash icons are).
#include <string>

#include "customers/CashStack.h"
#include "tutorial/ITutorialTarget.h"

class StartCashStack : public CashStack, public ITutorialTarget {
    COFFEE_COMPONENT(StartCashStack, CashStack)

    Ref<Cash> cash_pref;  ///< template of the starting notes; its Value is the note size, >= 1
    int StartAmount = 0;  ///< total starting cash, >= 1
    static inline const std::string Key = "StartCash";
    Vec3 Center;          ///< the pile's centre at floor height, set when targeted

    // ---- ITutorialTarget
    Vec3 BasePoint() const override { return Center; }
    // The footprint plus half a metre all round.
    Vec2 PointerAreaSize() const override;
    // Begins at once; a pile already collected is done at once as well.
    void OnTutorialTargeted() override;
    void TutorialPrepare() override {}

    void FullDeplete() override;
    void AddCash(Cash* note) override;
    // The notes still lying here that are not yet promised to the wallet.
    int64_t MoneyHeld() const override;
    void Start() override;

protected:
    void DepleteStarted() override;
    void NoteTaken(Cash& note) override;

private:
    bool HasSpawned() const;
    void Fill();
    // Keeps the money promised to the wallet equal to what still lies on the pile.
    void KeepPromise();
    bool promising_ = false;
    int64_t promised_ = 0;
};
