/*
 * Shows a growing sum on a pooled label: Create, called on the template, takes out a copy, places
 * it and starts its clip, AddMoney raises the sum, and Deactive puts the copy away.
 */
#include "customers/MoneyPopUp.h"

#include <string>

#include "platform/anim/ClipPlayer.h"
#include "platform/core/Log.h"
#include "platform/data/Reflection.h"
#include "platform/render/TextLabel3D.h"

REGISTER_COMPONENT(MoneyPopUp)
void MoneyPopUp::Reflect(TypeBuilder<MoneyPopUp>& t) {
    t.Field("Amount_txt", &MoneyPopUp::Amount_txt);
    t.Method("Deactive", &MoneyPopUp::Deactive);
    t.Validate([](MoneyPopUp& m, ReadContext& ctx) {
        if (!m.Amount_txt) ctx.Problem("'" + m.Name() + "' (MoneyPopUp): needs Amount_txt, the label that shows the sum");
    });
}

void MoneyPopUp::ObjectInitiated() { Anim = GetComponent<ClipPlayer>(); }

MoneyPopUp* MoneyPopUp::Create(Vec3 position, int amount) {
    auto* label = Get<MoneyPopUp>(true);
    if (!label) {
        Log::Error("'" + Name() + "' (MoneyPopUp): its pool handed out nothing; $" + std::to_string(amount) +
                   " is not shown");
        // A caller that keeps the label for AddMoney has to expect null here.
        return nullptr;
    }
    label->transform()->SetParent(nullptr, false);
    label->transform()->SetPositionAndRotation(position, Quat::Identity());
    // Assigned, not added, because a reused label still holds the sum of its last showing.
    label->Amount = amount;
    label->Show();
    // This is the copy's own player, not the template's; a label without one still shows its sum.
    if (label->Anim) label->Anim->Play();
    return label;
}

void MoneyPopUp::AddMoney(int amount) {
    Amount += amount;
    Show();
}

void MoneyPopUp::Deactive() { gameObject()->SetActive(false); }

void MoneyPopUp::Show() {
    if (Amount_txt) Amount_txt->SetText("$" + std::to_string(Amount));
}
