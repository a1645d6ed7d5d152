#include "customers/Customer.h"

#include <algorithm>
#include <cstdio>

#include "customers/Cash.h"
#include "customers/CashStack.h"
#include "customers/CustomerPoint.h"
#include "customers/UIManager.h"
#include "platform/core/Log.h"
#include "platform/data/Reflection.h"
#include "spending/SpendChecks.h"
#include "spending/UpgradeArea.h"

REGISTER_COMPONENT(Customer)
void Customer::Reflect(TypeBuilder<Customer>& t) {
    t.Field("Type", &Customer::Type)
        .Field("Items", &Customer::Items)
        .Field("ConsumeDuration", &Customer::ConsumeDuration)
        .Field("BuyArea", &Customer::BuyArea)
        .Field("Cash_prefab", &Customer::Cash_prefab)
        .Field("MoneyAmount", &Customer::MoneyAmount)
        .Field("CashSpawnRate", &Customer::CashSpawnRate);
    t.Method("ActivateBuyArea", &Customer::ActivateBuyArea).Method("Finished", &Customer::Finished);
    t.Validate([](Customer& c, ReadContext& ctx) {
        const std::string who = spend_checks::Who(c);
        spend_checks::CheckPrice(c.Items, who, "Items", ctx);
        if (c.ConsumeDuration < 0)
            ctx.Problem(who + "ConsumeDuration must be 0 or more seconds, is " + Customer::Number(c.ConsumeDuration));
        if (c.MoneyAmount < 0) ctx.Problem(who + "MoneyAmount must be 0 or more, is " + std::to_string(c.MoneyAmount));
        if (c.CashSpawnRate < 0)
            ctx.Problem(who + "CashSpawnRate must be 0 or more seconds, is " + Customer::Number(c.CashSpawnRate));
        if (!c.Cash_prefab)
            ctx.Problem(who + "needs Cash_prefab, the banknote it pays with");
        else if (!ctx.inTemplate)
            // Another template may not be read yet while a template is checked: spawners check
            // the notes of their templates from the scene.
            CheckNote(c, who, ctx);

        UpgradeArea* area = c.BuyArea.Get();
        if (!area) {
            ctx.Problem(who + "needs BuyArea, the UpgradeArea that takes its order");
            return;
        }
        const std::string at = "its BuyArea " + spend_checks::Named(area);
        // Every copy of a template shares the area's id: a saved done flag would complete every
        // later order at once.
        if (area->saveMode != SaveMode::None)
            ctx.Problem(who + at + " must have saveMode None, has " + EnumName(area->saveMode));
        if (area->DepleteAll)
            ctx.Problem(who + at + " must not DepleteAll: it would take everything the server carries");
        if (area->gameObject()->ActiveSelf())
            ctx.Problem(who + at + " starts active: give it \"active\": false, it is shown with the order");
        if (LinkedAs<ISpendable>(area->UnlockTarget.Get()) != static_cast<ISpendable*>(&c))
            ctx.Problem(who + at + " must name the customer itself as UnlockTarget, names " +
                        spend_checks::Named(area->UnlockTarget.Get()));
        // The area hides the moment the order is complete: the drink and the last items still
        // flying there would vanish with it.
        if (Transform* point = area->ResourceCollectPoint.Get(); point && point->IsChildOf(area->transform()))
            ctx.Problem(who + at + " has its ResourceCollectPoint '" + point->gameObject()->Name() +
                        "' inside the area's own node: put it beside the area, under the customer");
    });
}

void Customer::CheckNote(const Customer& c, const std::string& who, ReadContext& ctx) {
    // min(Value, what is left) would be 0 for ever: the customer would never finish paying.
    if (const Cash* note = c.Cash_prefab.Get(); note && note->Value < 1)
        ctx.Problem(who + "its Cash_prefab '" + note->Name() + "' needs a Value of 1 or more, is " +
                    std::to_string(note->Value));
}

std::string Customer::Number(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", double(v));
    return text;
}

std::string Customer::Who() const { return "'" + gameObject()->Path() + "' (" + GetTypeInfo().name + ")"; }

Customer* Customer::Create(Transform* parent, Vec3 position) {
    // Drawn switched off and placed first, so it wakes where it is meant to be (an agent
    // joining the navigation mesh at the pool's corner would complain).
    auto* copy = Get<Customer>(parent, position, Quat::Identity(), false);
    if (!copy) {
        Log::Error(Who() + ": its pool handed out nothing; no customer is made");
        return nullptr;
    }
    copy->gameObject()->SetActive(true);
    copy->StartMove();
    return copy;
}

void Customer::ObjectInitiated() { CashSpawnWait = Wait::Seconds(CashSpawnRate); }

CashStack* Customer::Pile() const { return TargetStack.Get(); }

void Customer::GoToPoint(CustomerPoint*, CashStack* pile) { TargetStack = pile; }

void Customer::ActivateBuyArea() {
    UpgradeArea* area = BuyArea.Get();
    if (!area) return;
    area->gameObject()->SetActive(true);
    area->Initialize(Items, 0);
}

void Customer::Upgrade(bool Active) {
    // Called again after the area went away (a late AutoFinish, say): paid once per order.
    UpgradeArea* area = BuyArea.Get();
    if (!Active || !area || !area->gameObject()->ActiveSelf()) return;
    area->gameObject()->SetActive(false);
    if (ConsumeDuration > 0 && !Items.empty()) GotLastItem(Items.back().Type);
    paying_ = StartRoutine(GiveMoney(ConsumeDuration));
}

Routine Customer::GiveMoney(float delay) {
    if (delay > 0) co_await Wait::Seconds(delay);
    int left = MoneyAmount;
    while (left > 0) {
        Cash* note = Cash_prefab.Get();
        CashStack* pile = TargetStack.Get();
        if (!note || !pile || note->Value < 1) {
            // The checker refuses such a customer; one met at run time still frees its place.
            Log::Error(Who() + ": " + (!pile ? "no pile to pay onto" : "no banknote worth 1 or more") + "; " +
                       std::to_string(left) + " is not paid");
            break;
        }
        const int value = std::min(note->Value, left);
        left -= value;
        if (Cash* thrown = note->Create(transform()->Position(), pile->GetPos(), value, {})) {
            UIManager::Made(value);
            pile->AddCash(thrown);
        }
        co_await CashSpawnWait;
    }
    paying_.Clear();
    Finished();
}

void Customer::Finished() { ReleasePlace(); }

void Customer::ReleasePlace() {
    OnCustomerConsume.Raise();
    OnCustomerConsume.Clear();
}
