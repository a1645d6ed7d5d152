#pragma once
// A cash area that is also a tutorial step: while the tutorial waits for it, it stays hidden
// until the wallet holds what it asks, and the step is done when it is paid off. The one that
// opens the shop (CustomerSpawnStart) starts the customers when it is paid, and on every later
// start of the level, when it starts paid; the first time, while the tutorial runs, the
// camera shows the first customer walking in.
//
//   {"type": "CashArea_Tutorial", ...the CashArea fields..., "CustomerSpawnStart": true,
//    "TutorialPoint": {"ref": "table1_area"}, "Size": [2.4, 2.4], "CameraFocus": true}
#include <string>

#include "spending/CashArea.h"
#include "tutorial/ITutorialTarget.h"

class CashArea_Tutorial : public CashArea, public ITutorialTarget {
    COFFEE_COMPONENT(CashArea_Tutorial, CashArea)

    bool CustomerSpawnStart = false;    ///< buying this area starts the customer flow
    Ref<Transform> TutorialPoint;       ///< where the tutorial points; empty: the area itself
    Vec2 Size;                          ///< the ground marker's width and depth, metres
    bool CameraFocus = false;           ///< the camera shows the area when the step is targeted
    bool OverrideCashTutorial = false;  ///< begin at OverrideAmount instead of the price
    int OverrideAmount = 0;             ///< the cash needed to begin when OverrideCashTutorial is set
    int NeededCash = 0;                 ///< the cash needed to begin; set when targeted

    static inline const std::string CustomerTutorialKey = "CustomerTutorial";

    // ---- ITutorialTarget
    Vec3 BasePoint() const override;
    Vec2 PointerAreaSize() const override { return Size; }
    // Hidden until its turn, so it neither shows nor takes money before the tutorial gets to it.
    void TutorialPrepare() override;
    // Begins once the wallet holds NeededCash: the smaller of the price (or OverrideAmount) and
    // what is still owed. An area paid already, even in bites before its turn, begins and is
    // done at once.
    void OnTutorialTargeted() override;

    void Start() override;
    void Finished() override;
    void UnlockAreas() override;
    // The delayed call "SetFocus": the camera shows the first customer, once per level.
    void SetFocus();

private:
    // Targeted: begins when the wallet holds what is needed; looked at again at every change
    // of the wallet, with what is owed by then.
    void CheckCash();
    void StopWaiting();
    // What is still to pay, notes in the air counted as paid.
    int Owed() const;
    bool HasShownCustomer() const;
    bool waiting_ = false;    // targeted, not begun yet
    bool listening_ = false;  // CheckCash is on the wallet's OnCashUpdate
    bool started_ = false;
};
