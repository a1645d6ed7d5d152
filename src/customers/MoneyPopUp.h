#pragma once
// A floating "$" label over a cash pile or a collected tip. It comes from its template's
// pool; its clip (asset data) calls "Deactive" when it has played out.
//
//   {"type": "MoneyPopUp", "Amount_txt": {"ref": "label"}}
#include <cstdint>

#include "frame/PooledBehaviour.h"

class ClipPlayer;
class TextLabel3D;

class MoneyPopUp : public PooledBehaviour {
    COFFEE_COMPONENT(MoneyPopUp, PooledBehaviour)

    Ref<TextLabel3D> Amount_txt;  ///< the label; template value
    Ref<ClipPlayer> Anim;         ///< found on the label's own object when it is initiated
    int32_t Amount = 0;           ///< the amount shown

    void ObjectInitiated() override;

    // Called on a template: a label from its pool, enabled, at the top of the scene at
    // `position` with no turn, showing `amount`, its clip playing from the start.
    MoneyPopUp* Create(Vec3 position, int amount);
    // Counts `amount` more (a pile that is still emptying).
    void AddMoney(int amount);
    // Back to its pool.
    void Deactive();

private:
    void Show();
};
