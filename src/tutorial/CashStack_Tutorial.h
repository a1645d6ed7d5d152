#pragma once
// The cash pile that teaches collecting: the one the first customer pays onto. Until its
// turn the player cannot collect it (its volume is off); its step begins once 20 or more
// lies on it, when the volume comes on, and is done when the player has emptied it.
//
//   {"type": "CashStack_Tutorial", ...the CashStack fields..., "CollectCol": {"ref": "seat1_pile_volume"}}
//
// CollectCol is the pile's own trigger volume, on the pile's object.
#include "customers/CashStack.h"
#include "tutorial/ITutorialTarget.h"

class Collider;

class CashStack_Tutorial : public CashStack, public ITutorialTarget {
    COFFEE_COMPONENT(CashStack_Tutorial, CashStack)

    Ref<Collider> CollectCol;  ///< the volume through which the player collects the pile
    Vec3 Center;               ///< the pile's centre at floor height, set when targeted
    bool CheckCash = false;    ///< targeted, waiting for the pile to reach StartCash

    /// Money on the pile that begins the step.
    static constexpr int StartCash = 20;

    // ---- ITutorialTarget
    Vec3 BasePoint() const override { return Center; }
    // The footprint plus half a metre all round.
    Vec2 PointerAreaSize() const override;
    // Nobody collects it before its turn.
    void TutorialPrepare() override;
    // Begins at once with StartCash on the pile, otherwise as soon as a payment brings it there.
    void OnTutorialTargeted() override;

    void AddCash(Cash* note) override;
    void FullDeplete() override;

private:
    void Begin();
};
