/*
 * Supplies tabs that pair an item's icon with a number. Create is called on the template, takes a
 * copy from the pool and gives it its icon; the caller then sets the count with UpdateNum. Because
 * copies are reused, holders check IsShownUnder before trusting a tab they remember.
 */
#include "ui/Resource_Tab.h"

#include <string>

#include "items/ItemTypeData.h"
#include "platform/core/Log.h"
#include "platform/data/Reflection.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

REGISTER_COMPONENT(Resource_Tab)
void Resource_Tab::Reflect(TypeBuilder<Resource_Tab>& t) {
    t.Field("ItemData", &Resource_Tab::ItemData)
        .Field("Icon_img", &Resource_Tab::Icon_img)
        .Field("Amount_txt", &Resource_Tab::Amount_txt)
        .Field("Disposable", &Resource_Tab::Disposable);
    t.Validate([](Resource_Tab& tab, ReadContext& ctx) {
        const std::string who = "'" + tab.Name() + "' (Resource_Tab): ";
        if (!tab.ItemData) ctx.Problem(who + "needs ItemData, the item catalogue its icons come from");
        if (!tab.Icon_img) ctx.Problem(who + "needs Icon_img, the image that shows the icon");
        if (!tab.Amount_txt) ctx.Problem(who + "needs Amount_txt, the label that shows the number");
    });
}

Resource_Tab* Resource_Tab::Create(Transform* parent, ItemType Type) {
    auto* tab = Get<Resource_Tab>(parent, false);
    if (!tab) {
        Log::Error("'" + Name() + "' (Resource_Tab): its pool handed out nothing; no tab for " + EnumName(Type));
        return nullptr;
    }
    // Set on every Create, as a reused copy may still carry another type's icon.
    tab->SetIcon(Type);
    return tab;
}

void Resource_Tab::SetIcon(ItemType Type) {
    if (!Icon_img || !ItemData) {
        Log::Error("'" + gameObject()->Path() + "' (Resource_Tab): needs Icon_img and ItemData to show the icon of " +
                   EnumName(Type));
        return;
    }
    Icon_img->sprite = ItemData->GetIcon(Type);
}

void Resource_Tab::UpdateNum(int Amount) {
    if (Amount_txt) Amount_txt->text = std::to_string(Amount);
}

bool Resource_Tab::IsShownUnder(const Transform* parent) const {
    // ActiveSelf reads the tab's own switch, so a tab under a hidden panel still counts as shown
    // there.
    return transform()->Parent() == parent && gameObject()->ActiveSelf();
}

void Resource_Tab::OnDisable() {
    // The base class's handling of a disabled object runs only for Disposable tabs.
    if (Disposable) PooledBehaviour::OnDisable();
}
