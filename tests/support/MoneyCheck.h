#pragma once
// Where the shop's money is at this moment, against what the wallet's ledger says there
// should be: the wallet, the money flying to it, every pile (shown or hidden) and the tips
// still lying about must add up to the restored wallet + money made - money spent.
#include <cstdint>
#include <sstream>
#include <string>

#include "customers/CashStack.h"
#include "customers/Tip.h"
#include "customers/UIManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"

struct MoneyCount {
    int64_t wallet = 0, flying = 0, piles = 0, tips = 0;
    int64_t expected = 0;  // start + made - spent
    int64_t Held() const { return wallet + flying + piles + tips; }
    bool Balanced() const { return Held() == expected; }
    std::string Describe() const {
        std::ostringstream out;
        out << "wallet " << wallet << " + flying " << flying << " + piles " << piles << " + tips " << tips << " = "
            << Held() << ", but start " << UIManager::MoneyAtStart << " + made " << UIManager::MoneyMade << " - spent "
            << UIManager::MoneySpent << " = " << expected;
        return out.str();
    }
};

inline MoneyCount CountMoney() {
    MoneyCount c;
    if (UIManager* hud = UIManager::Instance.Get()) {
        c.wallet = hud->CoinAmount;
        c.flying = hud->CashInFlight;
    }
    for (CashStack* pile : World::FindObjectsOfType<CashStack>(true)) c.piles += pile->MoneyHeld();
    // A tip goes back to its pool (switched off) once picked up.
    for (Tip* tip : World::FindObjectsOfType<Tip>()) c.tips += tip->Value;
    c.expected = UIManager::MoneyAtStart + UIManager::MoneyMade - UIManager::MoneySpent;
    return c;
}
