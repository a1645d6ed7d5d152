#pragma once
// An icon and a number: one line of what an area still wants, what a table ordered or what
// the player carries. Tabs come from their template's pool; a disposable tab goes back when
// it is hidden, a fixed one (placed on a panel in level data) just hides.
//
//   {"type": "Resource_Tab", "ItemData": {"asset": "Items"}, "Icon_img": {"ref": "tab_icon"},
//    "Amount_txt": {"ref": "tab_text"}, "Disposable": true}
#include "frame/PooledBehaviour.h"
#include "items/ItemType.h"

class Image;
class ItemTypeData;
class Text;

class Resource_Tab : public PooledBehaviour {
    COFFEE_COMPONENT(Resource_Tab, PooledBehaviour)

    Ref<ItemTypeData> ItemData;  ///< the catalogue the icons come from
    Ref<Image> Icon_img;         ///< shows the item's icon
    Ref<Text> Amount_txt;        ///< shows the number
    bool Disposable = true;      ///< hiding the tab returns it to its pool

    // Called on a template: a tab from its pool under `parent` (local values kept) showing
    // the icon of `Type`.
    Resource_Tab* Create(Transform* parent, ItemType Type);
    void SetIcon(ItemType Type);
    void UpdateNum(int Amount);
    // Whether the tab still shows under `parent`. A disposable tab whose panel was hidden
    // went back to its pool and may serve someone else by now.
    bool IsShownUnder(const Transform* parent) const;

    void OnDisable() override;
};
