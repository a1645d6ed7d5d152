#include "ui/ResourcePanel.h"

#include "platform/core/Log.h"
#include "platform/data/Reflection.h"
#include "ui/Resource_Tab.h"

REGISTER_COMPONENT(ResourcePanel)
void ResourcePanel::Reflect(TypeBuilder<ResourcePanel>& t) {
    t.Field("ContentParent", &ResourcePanel::ContentParent).Field("Tab_prefab", &ResourcePanel::Tab_prefab);
    t.Method("UpdatePanel", &ResourcePanel::UpdatePanel);
    t.Validate([](ResourcePanel& p, ReadContext& ctx) {
        const std::string who = "'" + p.Name() + "' (ResourcePanel): ";
        if (!p.ContentParent) ctx.Problem(who + "needs ContentParent, the node its tabs line up under");
        if (!p.Tab_prefab) ctx.Problem(who + "needs Tab_prefab, the template of its tabs");
    });
}

// A tab node for every type up front: a customer's panel is filled anew on every visit.
void ResourcePanel::Awake() { nodes_.Stock(size_t(EnumCount<ItemType>())); }

void ResourcePanel::Init(std::map<ItemType, int>& Resources) {
    // A re-armed area (the next upgrade level) must not show the last level's leftovers.
    for (const auto& entry : Tabs)
        if (Resource_Tab* mine = Owned(entry.first)) mine->gameObject()->SetActive(false);
    RefrenceDict = &Resources;
    nodes_.Empty(Tabs);  // a panel is filled anew for every customer: its nodes are kept
    for (const auto& [type, amount] : Resources) NewTab(type, amount);
}

void ResourcePanel::UpdatePanel() {
    if (!RefrenceDict) return;
    for (const auto& [type, amount] : *RefrenceDict) {
        Resource_Tab* tab = Owned(type);
        if (!tab) continue;
        if (amount <= 0) {
            // Forgotten as well as hidden: the copy may serve another panel from now on.
            tab->gameObject()->SetActive(false);
            if (auto at = Tabs.find(type); at != Tabs.end()) nodes_.Erase(Tabs, at);
        } else {
            tab->UpdateNum(amount);
        }
    }
}

void ResourcePanel::AddType(ItemType Type, int Amount) {
    if (Resource_Tab* tab = Owned(Type)) {
        tab->UpdateNum(Amount);
        return;
    }
    NewTab(Type, Amount);
}

void ResourcePanel::ManualUpdate(ItemType Type, int Amount) {
    if (Resource_Tab* tab = Owned(Type)) tab->UpdateNum(Amount);
}

Resource_Tab* ResourcePanel::Owned(ItemType Type) const {
    auto it = Tabs.find(Type);
    if (it == Tabs.end() || !it->second) return nullptr;
    Resource_Tab* tab = it->second.Get();
    return tab->IsShownUnder(Row()) ? tab : nullptr;
}

Transform* ResourcePanel::Row() const { return ContentParent ? ContentParent.Get() : transform(); }

Resource_Tab* ResourcePanel::NewTab(ItemType Type, int Amount) {
    if (!Tab_prefab) {
        Log::Error("'" + gameObject()->Path() + "' (ResourcePanel): no Tab_prefab to show " + EnumName(Type));
        return nullptr;
    }
    Resource_Tab* tab = Tab_prefab->Create(Row(), Type);
    if (!tab) return nullptr;
    tab->UpdateNum(Amount);
    nodes_.Put(Tabs, Type, tab);
    return tab;
}
