/*
 * Turns the player's inventory events into tabs. Start subscribes to the player, and each event
 * then finds or creates the tab of its type in Tabs and writes the new count to it.
 */
#include "ui/Inventory.h"

#include "platform/core/Log.h"
#include "platform/data/Reflection.h"
#include "player/PlayerController.h"
#include "ui/Resource_Tab.h"

REGISTER_COMPONENT(Inventory)
void Inventory::Reflect(TypeBuilder<Inventory>& t) {
    t.Field("TabsPref", &Inventory::TabsPref);
    t.Validate([](Inventory& inv, ReadContext& ctx) {
        if (!inv.TabsPref) ctx.Problem("'" + inv.Name() + "' (Inventory): needs TabsPref, the template of its tabs");
    });
}

void Inventory::Start() {
    if (PlayerController* player = PlayerController::Instance.Get())
        player->OnInventoryUpdate.Add(this, &Inventory::UpdateInventory);
    Tabs.clear();
}

void Inventory::UpdateInventory(ItemType Type, int Count) {
    // Indexing inserts an empty entry for a new type, so both failure paths below erase it again.
    Ref<Resource_Tab>& tab = Tabs[Type];
    // A tab that was hidden or moved under another parent is replaced.
    if (!tab || !tab->IsShownUnder(transform())) {
        if (!TabsPref) {
            Log::Error("'" + gameObject()->Path() + "' (Inventory): no TabsPref to show " + EnumName(Type));
            Tabs.erase(Type);
            return;
        }
        tab = TabsPref->Create(transform(), Type);
        if (!tab) {
            Tabs.erase(Type);
            return;
        }
        tab->transform()->SetSiblingIndex(int(Type));
    }
    tab->UpdateNum(Count);
}
