#pragma once
// One buy button of the worker shop: a purchase in MaxLevel levels, each paid from the
// wallet and stored under the button's key the moment it is bought. At every scene set-up
// (Init) the stored level is applied again: the worker is hired again, the level set again.
// While its tab is shown the button is pressable exactly when the wallet can pay the next
// level; once the last level is bought it shows its tick instead.
//
// Subclasses name the key (SaveKey) and what a level does (Action).
#include <string>
#include <vector>

#include "platform/core/Behaviour.h"

class Button;
class Text;

class ShopButton : public Behaviour {
    COFFEE_COMPONENT(ShopButton, Behaviour)

    Ref<Button> BuyBtn;         ///< the buy control; hidden once maxed
    Ref<Text> Cash_txt;         ///< the next level's price
    Ref<GameObject> Tick;       ///< the "bought" mark, shown once maxed
    std::vector<int> Costs;     ///< Costs[i] buys level i + 1; at least MaxLevel entries, each >= 0
    int MaxLevel = 0;           ///< levels that can be bought
    bool IsMaxed = false;       ///< the last level is bought

    int Cost() const;
    int Level() const { return CurrentLevel; }

    virtual std::string SaveKey() const = 0;
    // Applies CurrentLevel.
    virtual void Action() = 0;
    virtual void ActivateBtn(bool Active);
    virtual void SetAsBought(bool IsBought);

    // Once per scene, from the shop: reads and re-applies the stored level, listens to BuyBtn.
    void Init();
    // The click: pays the next level, stores it and applies it. Nothing once maxed or when
    // the wallet cannot pay.
    void Buy();
    // Pressable iff the wallet can pay the next level; the label shows its price.
    void UpdateUI();

    void OnEnable() override;
    void OnDisable() override;

protected:
    int CurrentLevel = 0;  ///< levels bought so far, 0 .. MaxLevel
    std::string Who() const;
};

// Notes.
//
// A stored level outside 0 .. MaxLevel (a store edited by hand, a level made shorter) is
// taken as the nearest end of that range, so Costs is never read past its end.
