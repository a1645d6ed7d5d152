#include "tutorial/Tree_Tutorial.h"

#include <vector>

#include "platform/data/Reflection.h"
#include "player/PlayerController.h"

REGISTER_COMPONENT(Tree_Tutorial)
void Tree_Tutorial::Reflect(TypeBuilder<Tree_Tutorial>&) {}

void Tree_Tutorial::OnTutorialTargeted() {
    HasTutorial = true;
    FreeHands();
    OnTutorialStart.Raise();
}

void Tree_Tutorial::FreeHands() {
    PlayerController* player = PlayerController::Instance.Get();
    if (!player) return;
    player->ForceEmptyItemType(ItemType::Cup);
    // What is left of the cups is still on its way to the hands: it would land after this
    // and block the stick again.
    bool dropped = false;
    for (auto& [slot, carried] : player->CarriedItems) {
        const size_t before = carried.size();
        std::erase_if(carried, [](const Ref<Item>& ref) {
            Item* item = ref.Get();
            if (item && item->Type != ItemType::Cup) return false;
            if (item) item->gameObject()->SetActive(false);  // its flight stops with it
            return true;
        });
        if (carried.size() == before) continue;
        dropped = true;
        auto layout = player->CarryDatas.find(slot);
        if (layout != player->CarryDatas.end() && layout->second) layout->second->UpdateGraphics(int(carried.size()));
    }
    // The hand layer and the HUD follow the count.
    if (dropped) player->OnInventoryUpdate.Raise(ItemType::Cup, player->ItemCount(ItemType::Cup));
}

void Tree_Tutorial::DropFruit(int DropCount) {
    Tree::DropFruit(DropCount);
    if (!HasTutorial) return;
    HasTutorial = false;
    OnTutorialComplete.Raise();
}
