#include "items/Carrier.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/data/Reflection.h"
#include "platform/physics/Collider.h"

REGISTER_COMPONENT(Carrier)
void Carrier::Reflect(TypeBuilder<Carrier>& t) {
    t.Field("RawCarryDatas", &Carrier::RawCarryDatas);
    t.Validate([](Carrier& c, ReadContext& ctx) {
        for (size_t i = 0; i < c.RawCarryDatas.size(); ++i)
            if (!c.RawCarryDatas[i])
                ctx.Problem("'" + c.Name() + "': RawCarryDatas[" + std::to_string(i) + "] links no CarryData");
    });
}

void Carrier::ObjectInitiated() {
    CarryDatas.clear();
    for (auto& raw : RawCarryDatas) {
        CarryData* layout = raw.Get();
        if (!layout || CarryDatas.count(layout->CarryType)) continue;
        layout->Init();
        CarryDatas[layout->CarryType] = layout;
    }
    // Lists with room for the most they can hold, so a full pair of hands or a carrier
    // standing in several areas at once never grows one in play.
    size_t most = 0;
    for (const auto& [type, layout] : CarryDatas) {
        size_t slot = 0;
        for (int32_t level : layout->CapacityLevels) slot = std::max(slot, size_t(std::max(level, 0)));
        layout->transform()->ReserveChildren(size_t(layout->transform()->ChildCount()) + slot);  // items sit under it
        most = std::max(most, slot);
    }
    Items.clear();
    for (ItemType type : EnumValues<ItemType>()) Items[type].reserve(most);
    CarriedItems.clear();
    for (ItemCarryType type : EnumValues<ItemCarryType>()) CarriedItems[type].reserve(most);
    DepletesList.clear();
    DepletesList.reserve(kAreasAtOnce);
}

Vec3 Carrier::BasePos() const { return transform()->Position(); }

int Carrier::ItemCount(ItemType Type) const {
    auto it = Items.find(Type);
    return it == Items.end() ? 0 : int(it->second.size());
}

bool Carrier::HasItemType(ItemType Type) const { return Items.count(Type) != 0; }

bool Carrier::HasItem(ItemType Type) const { return ItemCount(Type) > 0; }

bool Carrier::HasCarryType(ItemCarryType CarryType) const {
    auto it = CarriedItems.find(CarryType);
    return it != CarriedItems.end() && !it->second.empty();
}

CarryData* Carrier::LayoutFor(ItemCarryType CarryType) {
    auto it = CarryDatas.find(CarryType);
    if (it != CarryDatas.end() && it->second) return it->second.Get();
    // A worker asks every frame; one line says it all.
    if (reportedMissing_.insert(CarryType).second)
        Log::Error("'" + gameObject()->Path() + "' (" + GetTypeInfo().name + "): no CarryData for carry type " +
                   EnumName(CarryType) + (CarriedItems.empty() ? " (the carrier was never initiated)" : ""));
    return nullptr;
}

bool Carrier::HasLayout(ItemCarryType CarryType) const {
    for (const auto& raw : RawCarryDatas)
        if (raw && raw->CarryType == CarryType) return true;
    return false;
}

void Carrier::SetCapacityLevel(ItemCarryType CarryType, int Level) {
    if (CarryData* layout = LayoutFor(CarryType)) layout->SetCapacityLevel(Level);
}

bool Carrier::HasStoreSpace(ItemCarryType CarryType) {
    CarryData* layout = LayoutFor(CarryType);
    return layout && int(CarriedItems[CarryType].size()) < layout->capacity;
}

Vec3 Carrier::GetStorePos(ItemCarryType CarryType) {
    CarryData* layout = LayoutFor(CarryType);
    return layout ? layout->GetPos(int(CarriedItems[CarryType].size())) : Vec3::Zero();
}

bool Carrier::PickItem(Item* item) {
    if (!item) return false;
    // An item already flying to a holder is that holder's. Two volumes touching it in one
    // step (the player's body and its pick-up volume, or two carriers) would otherwise each
    // count it, and the flight that is cut off would leave its slot taken for good: a
    // player whose hands hold a cup that is not there never swings at a tree again.
    if (item->OnArrive) return false;
    if (!HasStoreSpace(item->CarryType)) return false;
    item->Picked();
    item->ActivateCol(false);
    CarryData* layout = LayoutFor(item->CarryType);  // present: HasStoreSpace needed it
    Vec3 target = GetStorePos(item->CarryType);
    item->GoTo(layout->transform(), target, Delegate<Item*>(this, &Carrier::ItemArrive));
    auto& slot = CarriedItems[item->CarryType];
    slot.push_back(item);
    layout->UpdateGraphics(int(slot.size()));
    return true;
}

void Carrier::ItemArrive(Item* item) {
    if (item) Items[item->Type].push_back(item);
}

Item* Carrier::GetItem(ItemType Type) {
    auto& stack = Items[Type];
    // Items destroyed while held (a scene change) are not there to hand out.
    while (!stack.empty() && !stack.back()) stack.pop_back();
    if (stack.empty()) {
        Log::Error("'" + gameObject()->Path() + "' (" + this->GetTypeInfo().name + "): asked for a " + EnumName(Type) +
                   " but holds none");
        return nullptr;
    }
    Item* item = stack.back().Get();
    stack.pop_back();
    auto& slot = CarriedItems[item->CarryType];
    auto it = std::find(slot.begin(), slot.end(), item);
    if (it != slot.end()) slot.erase(it);
    if (CarryData* layout = LayoutFor(item->CarryType)) layout->UpdateGraphics(int(slot.size()));
    SortItems(item->CarryType);
    return item;
}

std::vector<Item*> Carrier::GetItem(ItemType Type, int Amount) {
    std::vector<Item*> out;
    for (int i = 0; i < Amount; ++i) out.push_back(GetItem(Type));
    return out;
}

void Carrier::ForceEmptyItemType(ItemType Type) {
    const int n = ItemCount(Type);
    for (int i = 0; i < n; ++i)
        if (Item* item = GetItem(Type)) item->gameObject()->SetActive(false);
}

void Carrier::SortItems(ItemCarryType CarryType) {
    CarryData* layout = LayoutFor(CarryType);
    if (!layout || !layout->Sort) return;
    auto& slot = CarriedItems[CarryType];
    for (size_t i = 0; i < slot.size(); ++i)
        if (Item* item = slot[i].Get()) item->transform()->SetLocalPosition(layout->GetPos(int(i)));
}

void Carrier::OnTriggerEnter(Collider* other) {
    if (!other || !other->CompareTag("Item")) return;
    if (Item* item = other->GetComponent<Item>()) PickItem(item);
}

void Carrier::AddForDepleteCallBack(const DepleteCallBack& callback, bool Priority) {
    if (Priority) DepletesList.insert(DepletesList.begin(), callback);
    else DepletesList.push_back(callback);
}

void Carrier::RemoveFromDepleteCallBack(const DepleteCallBack& callback) {
    auto it = std::find(DepletesList.begin(), DepletesList.end(), callback);
    if (it != DepletesList.end()) DepletesList.erase(it);
}

void Carrier::CallDepleteCallBack(bool Deplete) {
    for (size_t i = 0; i < DepletesList.size(); ++i) {
        DepleteCallBack callback = DepletesList[i];  // the call may erase its own entry
        callback(this, Deplete);
    }
}
