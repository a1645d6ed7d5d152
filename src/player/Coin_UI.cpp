/*
 * Writes the player's money into a label as plain digits, once from Start and then on each
 * OnMoneyChange event that Start subscribes to.
 */
#include "player/Coin_UI.h"

#include <string>

#include "platform/core/Log.h"
#include "platform/data/Reflection.h"
#include "platform/ui/Text.h"
#include "player/PlayerController.h"

REGISTER_COMPONENT(Coin_UI)
void Coin_UI::Reflect(TypeBuilder<Coin_UI>& t) {
    t.Field("Text", &Coin_UI::Text);
    t.Method("SetMoneyAmount", &Coin_UI::SetMoneyAmount);
    t.Validate([](Coin_UI& c, ReadContext& ctx) {
        if (!c.Text) ctx.Problem("'" + c.Name() + "' (Coin_UI): needs Text, the label it writes");
    });
}

void Coin_UI::Start() {
    PlayerController* player = PlayerController::Instance.Get();
    if (!player) {
        Log::Error("'" + gameObject()->Path() + "' (Coin_UI): no player to show the money of");
        return;
    }
    // The event brings later amounts; the present one has to be written here.
    SetMoneyAmount(player->CurrentMoney);
    player->OnMoneyChange.Add(this, &Coin_UI::SetMoneyAmount);
}

void Coin_UI::SetMoneyAmount(int Amount) {
    // The member Text hides the class of that name, hence ::Text; with no label the amount is
    // dropped.
    if (::Text* label = Text.Get()) label->text = std::to_string(Amount);
}
