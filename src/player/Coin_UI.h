#pragma once
// A label bound to the player's own money counter (PlayerController::CurrentMoney and its
// OnMoneyChange), not to the wallet: it shows the counter when it starts and every amount
// the player announces afterwards.
//
//   {"type": "Coin_UI", "Text": {"ref": "coin_label"}}
#include "platform/core/Behaviour.h"

class Text;

class Coin_UI : public Behaviour {
    COFFEE_COMPONENT(Coin_UI, Behaviour)

    Ref<::Text> Text;  ///< the label it writes

    void SetMoneyAmount(int Amount);

    void Start() override;
};
