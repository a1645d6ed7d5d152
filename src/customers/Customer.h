#pragma once
// Someone who pays: a walking customer or a car at the drive-through window. It comes from
// its template's pool with an order (Items), takes the order through a small spend area of
// its own (BuyArea, an UpgradeArea whose target is the customer itself), and when the last
// item has arrived it waits ConsumeDuration and throws MoneyAmount onto its pile in notes of
// at most Cash_prefab's Value, one every CashSpawnRate seconds. After the last note it
// raises OnCustomerConsume once, which frees its seat or the window.
//
//   {"type": "Customer_Person", "Items": [{"Type": "Cup", "Count": 2}], "ConsumeDuration": 2.5,
//    "BuyArea": {"ref": "buy_area"}, "Cash_prefab": {"template": "CashNote"},
//    "MoneyAmount": 12, "CashSpawnRate": 0.15, ...}
//
// The buy area saves nothing (saveMode None: pooled copies share one id) and starts hidden;
// it is shown, armed with the order, when the customer is ready to be served.
#include <vector>

#include "customers/CustomerType.h"
#include "frame/PooledBehaviour.h"
#include "items/RequiredItem.h"
#include "platform/core/Event.h"
#include "platform/core/Routine.h"
#include "spending/ISpendable.h"

class Cash;
class ReadContext;
class CashStack;
class CustomerPoint;
class UpgradeArea;

class Customer : public PooledBehaviour, public ISpendable {
    COFFEE_COMPONENT(Customer, PooledBehaviour)

    CustomerType Type = CustomerType::Person;  ///< template value; nothing reads it
    std::vector<RequiredItem> Items;           ///< the order; OverrideItems replaces it
    float ConsumeDuration = 0;                 ///< seconds from the whole order to the first note
    Ref<UpgradeArea> BuyArea;                  ///< takes the order; its UnlockTarget is this customer
    Event<> OnCustomerConsume;                 ///< raised once when everything is paid, then emptied
    Ref<Cash> Cash_prefab;                     ///< the note thrown; its Value is the most one note carries, >= 1
    Wait::Seconds CashSpawnWait{0};            ///< CashSpawnRate, made when initiated (cars keep 0: a note a frame)
    int32_t MoneyAmount = 0;                   ///< paid for the order, >= 0
    float CashSpawnRate = 0;                   ///< seconds after each note, >= 0

    // Called on a template: a copy from its pool under `parent` at local `position`, unturned,
    // then switched on and set moving (StartMove). Nothing when the pool hands out nothing.
    Customer* Create(Transform* parent, Vec3 position);

    void ObjectInitiated() override;

    // ISpendable: the buy area reports the whole order with Upgrade(true); paying follows.
    void Unlock(bool) override {}
    void JustUnlocked() override {}
    void Upgrade(bool Active) override;

    virtual void StartMove() {}
    // Where to be served and which pile to pay onto.
    virtual void GoToPoint(CustomerPoint* point, CashStack* pile);
    // Shows the buy area and arms it with the order.
    virtual void ActivateBuyArea();
    // The whole order has arrived; `type` is the kind of the order's last entry.
    virtual void GotLastItem(ItemType type) = 0;
    // Paid off: raises OnCustomerConsume once and empties it.
    virtual void Finished();

    void OverrideItems(const std::vector<RequiredItem>& items) { Items = items; }
    // The paying routine: waits `delay`, then throws the notes.
    Routine GiveMoney(float delay);

    CashStack* Pile() const;

    // The level check of the note a customer pays with; `who` starts the message.
    static void CheckNote(const Customer& c, const std::string& who, ReadContext& ctx);
    // A level value in a message as a designer writes it: 0.3, not 0.30000001.
    static std::string Number(float v);

protected:
    Ref<CashStack> TargetStack;  ///< the pile to pay onto; set by GoToPoint
    RoutineHandle paying_;       ///< the running GiveMoney, if any

    // "'Shop/Customer 0' (Customer_Person)": how messages name this customer.
    std::string Who() const;
    // Frees the customer's place: raises OnCustomerConsume, then empties it, so whoever
    // listens hears it once.
    void ReleasePlace();
};
