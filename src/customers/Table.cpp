/*
 * Keeps one count per item type of what the customers at this table still wait for, and hands the
 * whole map to the order panel when it changes. Seated customers add their order, a delivered item
 * takes one off, and a visit cut short has its remainder taken back. The seats share these counts,
 * so they tell how much is open but not for whom. Unlock starts them again from nothing.
 */
#include "customers/Table.h"

#include <set>

#include "customers/CustomerPoint.h"
#include "customers/CustomerSpawner.h"
#include "customers/Customer_Person.h"
#include "customers/TableOrder.h"
#include "platform/anim/ClipPlayer.h"
#include "platform/data/Reflection.h"
#include "platform/render/ParticleEffect.h"
#include "spending/SpendChecks.h"
#include "tutorial/Customer_Person_Tutorial.h"

namespace {
// Seconds between two seats popping in, and before the first.
constexpr float kSeatPopStep = 0.1f;

// The kinds the customers of the file's spawners order.
std::set<ItemType> OrderedKinds(const ReadContext& ctx) {
    // A set, so a kind that several prefabs order is checked once per table.
    std::set<ItemType> kinds;
    for (CustomerSpawner* spawner : ctx.ComponentsInFile<CustomerSpawner>()) {
        // The braced list in the loop needs a single element type, so the tutorial's customer is
        // first taken as a plain Customer_Person pointer.
        Customer_Person* scripted = spawner->TutorialCustomer.Get();
        for (Customer_Person* c : {spawner->CustomerPrefab.Get(), spawner->VIPPrefab.Get(), scripted})
            if (c)
                for (const RequiredItem& r : c->Items) kinds.insert(r.Type);
    }
    return kinds;
}
}  // namespace

REGISTER_COMPONENT(Table)
void Table::Reflect(TypeBuilder<Table>& t) {
    t.Field("AllSeats", &Table::AllSeats)
        .Field("OrdersUI", &Table::OrdersUI)
        .Field("Anim", &Table::Anim)
        .Field("UnlockPS", &Table::UnlockPS);
    t.Method("JustUnlocked", &Table::JustUnlocked);
    t.Validate([](Table& table, ReadContext& ctx) {
        const std::string who = spend_checks::Who(table);
        if (table.AllSeats.empty()) ctx.Problem(who + "AllSeats is empty: a table needs at least one seat");
        // Customers reach their table through the seat's TargetTable, so a seat listed here but
        // linked elsewhere would have its orders counted on the other table.
        for (size_t i = 0; i < table.AllSeats.size(); ++i) {
            const std::string at = "AllSeats[" + std::to_string(i) + "]";
            CustomerPoint* seat = table.AllSeats[i].Get();
            if (!seat)
                ctx.Problem(who + at + " links no CustomerPoint");
            else if (seat->TargetTable.Get() != &table)
                ctx.Problem(who + at + " '" + seat->Name() + "' counts its orders on " +
                            spend_checks::Named(seat->TargetTable.Get()) + ", not on this table");
        }
        TableOrder* panel = table.OrdersUI.Get();
        if (!panel) {
            ctx.Problem(who + "needs OrdersUI, the panel that shows what its customers wait for");
            return;
        }
        for (ItemType kind : OrderedKinds(ctx))
            if (!panel->HasTab(kind))
                ctx.Problem(who + "its OrdersUI '" + panel->Name() + "' has no tab for " + EnumName(kind) +
                            ", which customers order: BaseTabs[" + std::to_string(int(kind)) + "] must link one");
    });
}

void Table::Unlock(bool Active) {
    gameObject()->SetActive(Active);
    CustomerDicts.clear();
}

void Table::JustUnlocked() {
    Unlock(true);
    if (ClipPlayer* clip = Anim.Get()) clip->Play();
    if (ParticleEffect* burst = UnlockPS.Get()) burst->Play(true);
    // The delay grows with the index: seats 0, 1 and 2 start after 0.1, 0.2 and 0.3 s. An empty
    // link still uses up its turn.
    for (size_t i = 0; i < AllSeats.size(); ++i)
        if (CustomerPoint* seat = AllSeats[i].Get()) seat->PlayAnim(kSeatPopStep + kSeatPopStep * float(i));
}

void Table::AddItems(const std::vector<RequiredItem>& order) {
    // A type not yet in the map starts at 0, so orders of 2 and 1 of the same type add up to 3.
    for (const RequiredItem& r : order) CustomerDicts[r.Type] += r.Count;
    Show();
}

void Table::RemoveItem(ItemType type) {
    CustomerDicts[type] -= 1;
    Show();
}

void Table::TakeBack(const std::map<ItemType, int>& owed) {
    bool changed = false;
    // Entries at 0 or below are passed over, so an order with nothing left to deliver changes no
    // count and redraws nothing. With 5 open and 2 owed, 3 stay for the other customers.
    for (const auto& [type, n] : owed)
        if (n > 0) {
            CustomerDicts[type] -= n;
            changed = true;
        }
    if (changed) Show();
}

// Types whose count has dropped to 0 stay in the map and reach the panel as 0.
void Table::Show() {
    if (TableOrder* panel = OrdersUI.Get()) panel->UpdatePanel(CustomerDicts);
}
