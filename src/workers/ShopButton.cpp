/*
 * Runs the life of a purchase: Init restores the stored level and wires the click, Buy pays for
 * one more level, stores it and applies it, and UpdateUI matches the button and its label to the
 * wallet. CurrentLevel is the state they share; it counts bought levels and is at the same time
 * the index of the next price. SetAsBought turns it into IsMaxed, which stops both Buy and
 * UpdateUI, so it has to run after each change of the level and before the refresh.
 */
#include "workers/ShopButton.h"

#include <algorithm>

#include "customers/UIManager.h"
#include "frame/LevelLoad.h"
#include "platform/core/Log.h"
#include "platform/data/Reflection.h"
#include "platform/prefs/Prefs.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "workers/ShopPanel.h"

REGISTER_COMPONENT(ShopButton)
void ShopButton::Reflect(TypeBuilder<ShopButton>& t) {
    t.Field("BuyBtn", &ShopButton::BuyBtn)
        .Field("Cash_txt", &ShopButton::Cash_txt)
        .Field("Tick", &ShopButton::Tick)
        .Field("Costs", &ShopButton::Costs)
        .Field("MaxLevel", &ShopButton::MaxLevel);
    t.Method("Buy", &ShopButton::Buy).Method("UpdateUI", &ShopButton::UpdateUI);
    t.Validate([](ShopButton& b, ReadContext& ctx) {
        const std::string who = "'" + b.Name() + "' (" + b.GetTypeInfo().name + "): ";
        if (b.MaxLevel < 1) ctx.Problem(who + "MaxLevel must be 1 or more, is " + std::to_string(b.MaxLevel));
        if (int(b.Costs.size()) < b.MaxLevel)
            ctx.Problem(who + "Costs needs a price for each of its " + std::to_string(b.MaxLevel) + " levels, has " +
                        std::to_string(b.Costs.size()));
        for (size_t i = 0; i < b.Costs.size(); ++i)
            if (b.Costs[i] < 0)
                ctx.Problem(who + "Costs[" + std::to_string(i) + "] must be 0 or more, is " + std::to_string(b.Costs[i]));
        if (!b.BuyBtn) ctx.Problem(who + "needs BuyBtn, the button that buys");
        if (!b.Cash_txt) ctx.Problem(who + "needs Cash_txt, the label with the price");
        if (!b.Tick) ctx.Problem(who + "needs Tick, the mark shown once everything is bought");
        // Only the shop's list is set up: a button left out of it never buys anything.
        const std::vector<ShopPanel*> panels = ctx.ComponentsInFile<ShopPanel>();
        const bool listed = std::any_of(panels.begin(), panels.end(), [&](const ShopPanel* p) {
            return std::any_of(p->AllButtons.begin(), p->AllButtons.end(),
                               [&](const Ref<ShopButton>& e) { return e.Get() == &b; });
        });
        // With no ShopPanel in the file there is no list to compare with, so the check is skipped.
        if (!panels.empty() && !listed)
            ctx.Problem(who + "is in no ShopPanel's AllButtons: it is never set up and buys nothing");
    });
}

std::string ShopButton::Who() const { return "'" + gameObject()->Path() + "' (" + GetTypeInfo().name + ")"; }

// Price of the next level: with Costs {200, 500} and one level bought it gives 500, with two
// bought 0. That 0 means "no price", not "free", so callers test the range themselves before they
// sell.
int ShopButton::Cost() const {
    return CurrentLevel >= 0 && size_t(CurrentLevel) < Costs.size() ? Costs[size_t(CurrentLevel)] : 0;
}

void ShopButton::Init() {
    // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow.
    // With MaxLevel 3 a stored 7 becomes 3.
    CurrentLevel = std::clamp(Prefs::GetInt(SaveKey(), 0), 0, std::max(MaxLevel, 0));
    SetAsBought(CurrentLevel >= MaxLevel);
    // Action runs once with the final level, not once per level bought; level 0 has nothing to
    // apply.
    if (CurrentLevel > 0) Action();
    if (!IsMaxed) UpdateUI();
    if (Button* button = BuyBtn.Get()) {
        const Delegate<> buy(this, &ShopButton::Buy);
        button->onClick.RemoveListener(buy);  // a second set-up must not buy twice per click
        button->onClick.AddListener(buy);
    }
}

void ShopButton::Buy() {
    if (IsMaxed) return;
    if (size_t(CurrentLevel) >= Costs.size()) {
        Log::Error(Who() + ": no price for level " + std::to_string(CurrentLevel + 1) + " in Costs");
        return;
    }
    UIManager* wallet = UIManager::Instance.Get();
    // Payment comes before any change of state, so a refused one leaves level, store and display
    // as they were.
    if (!wallet || !wallet->SpendCash(Costs[size_t(CurrentLevel)])) return;
    ++CurrentLevel;
    SetAsBought(CurrentLevel >= MaxLevel);
    Prefs::SetInt(SaveKey(), CurrentLevel);
    // Everything in the same batch as the level, so a kill before the next autosave cannot
    // keep both the level and its price.
    LevelLoad::RaiseSaveEvents();
    Action();
    // The level rose after the cash was spent, so the label and the button must now be set for the
    // following price.
    UpdateUI();
}

void ShopButton::UpdateUI() {
    if (IsMaxed) return;
    const UIManager* wallet = UIManager::Instance.Get();
    // Without this test a missing price, which Cost reports as 0, would make the button pressable
    // for any wallet.
    const bool priced = size_t(CurrentLevel) < Costs.size();
    ActivateBtn(priced && wallet && wallet->CashAmount() >= Cost());
    if (Text* label = Cash_txt.Get()) label->text = std::to_string(Cost());
}

void ShopButton::ActivateBtn(bool Active) {
    if (Button* button = BuyBtn.Get()) button->interactable = Active;
}

void ShopButton::SetAsBought(bool IsBought) {
    IsMaxed = IsBought;
    if (Button* button = BuyBtn.Get()) button->gameObject()->SetActive(!IsBought);
    if (Tick) Tick->SetActive(IsBought);
}

void ShopButton::OnEnable() {
    // Cash changes are not heard while the button is disabled, so it catches up once before it
    // listens again.
    UpdateUI();
    UIManager::OnCashUpdate.Add(this, &ShopButton::UpdateUI);
}

void ShopButton::OnDisable() { UIManager::OnCashUpdate.Remove(this, &ShopButton::UpdateUI); }
