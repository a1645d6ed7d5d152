/*
 * Turns a map of item counts into visible tabs on an order panel. BuildTabs turns the
 * position-indexed BaseTabs into the Tabs map once, from whichever of Start or UpdatePanel runs
 * first. UpdatePanel then sets the tabs' visibility and numbers and finishes by matching the
 * panel's own active state to AnyShown.
 */
#include "customers/TableOrder.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/data/Reflection.h"
#include "spending/SpendChecks.h"
#include "ui/Resource_Tab.h"

REGISTER_COMPONENT(TableOrder)
void TableOrder::Reflect(TypeBuilder<TableOrder>& t) {
    t.Field("BaseTabs", &TableOrder::BaseTabs);
    t.Validate([](TableOrder& panel, ReadContext& ctx) {
        const std::string who = spend_checks::Who(panel);
        if (int(panel.BaseTabs.size()) > EnumCount<ItemType>())
            ctx.Problem(who + "BaseTabs has " + std::to_string(panel.BaseTabs.size()) +
                        " entries, one per item kind: at most " + std::to_string(EnumCount<ItemType>()));
        for (size_t i = 0; i < panel.BaseTabs.size(); ++i)
            if (Resource_Tab* tab = panel.BaseTabs[i].Get(); tab && tab->Disposable)
                // A disposable tab goes back to its pool when hidden and would leave the panel.
                ctx.Problem(who + "BaseTabs[" + std::to_string(i) + "] '" + tab->Name() +
                            "' belongs to the panel: give it \"Disposable\": false");
    });
}

bool TableOrder::HasTab(ItemType type) const {
    // Reads BaseTabs rather than Tabs, so the answer is right even before BuildTabs has run. A
    // negative value would turn into a huge index and fail the range test.
    const size_t i = size_t(type);
    return i < BaseTabs.size() && BaseTabs[i];
}

void TableOrder::Start() {
    BuildTabs();
    // A panel placed hidden starts only when a first order shows it: it stays up then.
    if (!AnyShown()) gameObject()->SetActive(false);
}

bool TableOrder::AnyShown() const {
    for (const auto& [type, tab] : Tabs)
        if (tab && tab->gameObject()->ActiveSelf()) return true;
    return false;
}

void TableOrder::BuildTabs() {
    if (built_) return;
    // A second build would hide tabs that UpdatePanel has already shown, because the loop below
    // switches them off.
    built_ = true;
    Tabs.clear();
    const size_t kinds = std::min(BaseTabs.size(), size_t(EnumCount<ItemType>()));
    for (size_t i = 0; i < kinds; ++i) {
        Resource_Tab* tab = BaseTabs[i].Get();
        // An empty entry leaves its kind out of Tabs, which is how UpdatePanel finds out that it
        // has no tab.
        if (!tab) continue;
        const ItemType type = ItemType(int(i));
        Tabs[type] = tab;
        tab->SetIcon(type);
        tab->gameObject()->SetActive(false);
    }
}

// Kinds missing from `counts` keep their present state, so a caller must pass a 0 to hide one: {2:
// 3} shows tab 2 with 3, and a later {2: 0} hides it.
void TableOrder::UpdatePanel(const std::map<ItemType, int>& counts) {
    BuildTabs();
    for (const auto& [type, n] : counts) {
        auto it = Tabs.find(type);
        Resource_Tab* tab = it == Tabs.end() ? nullptr : it->second.Get();
        if (!tab) {
            // insert().second is true just the first time a kind is added, which keeps repeated
            // updates from repeating the error.
            if (reported_.insert(type).second)
                Log::Error("'" + gameObject()->Path() + "' (TableOrder): no tab for " + EnumName(type) +
                           "; orders of it are not shown");
            continue;
        }
        const bool show = n > 0;
        if (tab->gameObject()->ActiveSelf() != show) tab->gameObject()->SetActive(show);
        tab->UpdateNum(n);
    }
    // Decided after the loop, from the tabs' own flags, so a hidden panel comes up with its first
    // order and goes when the last count drops to 0.
    const bool any = AnyShown();
    if (gameObject()->ActiveSelf() != any) gameObject()->SetActive(any);
}
