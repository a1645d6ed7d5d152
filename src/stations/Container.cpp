#include "stations/Container.h"

#include <algorithm>
#include <cstdio>

#include "frame/LevelLoad.h"
#include "items/ItemTypeData.h"
#include "platform/core/Log.h"
#include "platform/data/PersistentId.h"
#include "platform/data/Reflection.h"
#include "platform/physics/Collider.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/TextLabel3D.h"

namespace {
// How long the count label stays up after the player walks off, seconds.
constexpr float kCounterLinger = 1.0f;

std::string Number(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", double(v));
    return text;
}

// Templates carry no guids (only their placed copies do), so a link that will get its guid
// from the copy is checked where the copy is placed.
bool InTemplateFile(const ReadContext& ctx) { return ctx.inTemplate; }
}  // namespace

REGISTER_COMPONENT(Container)
void Container::Reflect(TypeBuilder<Container>& t) {
    t.Field("Type", &Container::Type)
        .Field("DepleteRate", &Container::DepleteRate)
        .Field("Num_txt", &Container::Num_txt)
        .Field("EmptyWarning", &Container::EmptyWarning)
        .Field("TypeData", &Container::TypeData)
        .Field("TargetGUID", &Container::TargetGUID);
    t.Method("DeactiveCounter", &Container::DeactiveCounter)
        .Method("UpdateUI", &Container::UpdateUI)
        .Method("SaveData", &Container::SaveData);
    t.Validate([](Container& c, ReadContext& ctx) {
        const std::string who = "'" + c.Name() + "' (" + c.GetTypeInfo().name + "): ";
        if (c.DepleteRate < 0)
            ctx.Problem(who + "DepleteRate must be 0 or more seconds, is " + Number(c.DepleteRate));
        if (!c.TypeData) ctx.Problem(who + "needs TypeData, the item catalogue that re-creates saved items");
        // Trigger events reach only the components on the volume's own object.
        bool hasVolume = false;
        for (Collider* col : c.gameObject()->GetComponents<Collider>()) hasVolume = hasVolume || col->isTrigger;
        if (!hasVolume) ctx.Problem(who + "needs a trigger Collider on its own object: the volume carriers stand in");
        if (!c.TargetGUID) {
            ctx.Problem(who + "needs TargetGUID, the object whose guid keys the saved count");
        } else if (!InTemplateFile(ctx) && PersistentIdOf(c.TargetGUID.Get()).empty()) {
            ctx.Problem(who + "its TargetGUID object '" + c.TargetGUID->Name() +
                        "' needs a \"guid\": it keys the saved count");
        }
    });
}

std::string Container::Who() const { return "'" + gameObject()->Path() + "' (" + GetTypeInfo().name + ")"; }

// ---- creation and saved state ----------------------------------------------------------

void Container::Awake() {
    ContainedItems.clear();
    FrameWait = Wait::EndOfFrame{};
    CurrentCarriers.clear();
    CurrentCarriers.reserve(kCarriersAtOnce);
    DepleteDelay = Wait::Seconds(DepleteRate);
}

void Container::Start() {
    LevelLoad::OnSaveData.Add(this, &Container::SaveData);
    RestoreSaved();
    UpdateUI();
}

std::string Container::SaveKey() const {
    const std::string id = PersistentIdOf(TargetGUID.Get());
    if (id.empty()) return {};
    return id + "_Container_" + EnumName(Type);
}

void Container::RestoreSaved() {
    const std::string key = SaveKey();
    if (key.empty()) {
        Log::Error(Who() + ": TargetGUID " +
                   (TargetGUID ? "'" + TargetGUID->Name() + "' has no guid" : std::string("is not set")) +
                   "; its item count is neither saved nor restored");
        return;
    }
    const int n = Prefs::GetInt(key, 0);
    if (n <= 0) return;
    Item* prefab = TypeData ? TypeData->GetPrefab(Type) : nullptr;
    if (!prefab) {
        Log::Error(Who() + ": no item template for " + EnumName(Type) + " in TypeData; " +
                   std::to_string(n) + " saved items are not restored");
        return;
    }
    // Restored items appear in their slots at once: no flight, no OnItemContain.
    for (int i = 0; i < n; ++i) {
        if (!HasFreePosition()) {
            Log::Error(Who() + ": only " + std::to_string(i) + " of " + std::to_string(n) +
                       " saved items fit its slots");
            break;
        }
        Vec3 target = Getpos();
        Item* item = prefab->Create(transform(), target);
        if (!item) break;
        ContainedItems.push_back(item);
        item->ActivateCol(false);
    }
}

void Container::SaveData() {
    const std::string key = SaveKey();
    if (!key.empty()) Prefs::SetInt(key, StackSize());
}

// ---- holding items ---------------------------------------------------------------------

Vec3 Container::BasePos() const { return transform()->Position(); }

Item* Container::GetItem(ItemType type) { return type == Type ? GetItem() : nullptr; }

int Container::ItemCount(ItemType type) const { return type == Type ? StackSize() : 0; }

bool Container::HasItemType(ItemType type) const { return type == Type; }

float Container::FillPortion() const { return MaxAmount > 0 ? float(StackSize()) / float(MaxAmount) : 0.0f; }

Item* Container::PopItem() {
    if (ContainedItems.empty()) {
        Log::Error(Who() + ": GetItem on an empty container");
        return nullptr;
    }
    Ref<Item> top = ContainedItems.back();
    ContainedItems.pop_back();
    return top.Get();
}

Item* Container::GetItem() {
    Item* item = PopItem();
    UpdateUI();
    return item;
}

void Container::PutItem(Item* item) {
    if (!item) return;
    Vec3 target = Getpos();
    item->GoTo(transform(), target, Delegate<Item*>(this, &Container::onItemReach));
    item->ActivateCol(false);
    item->Picked();
    ContainedItems.push_back(item);
}

void Container::onItemReach(Item* item) {
    const Delegate<Item*> self(this, &Container::onItemReach);
    if (item && item->OnArrive == self) item->OnArrive = {};
    OnItemContain.Raise();
    UpdateUI();
}

void Container::SetMaxAmount(int Amount) {
    MaxAmount = Amount;
    UpdateUI();
}

// ---- label and warning -----------------------------------------------------------------

void Container::ShowNode(GameObject* node, bool show) {
    if (node) node->SetActive(show);
}

void Container::SetCounterText(const std::string& text) {
    if (TextLabel3D* label = Num_txt.Get()) label->SetText(text);
}

std::string Container::CounterText() const { return Num_txt ? Num_txt->text : std::string(); }

void Container::UpdateUI() {
    const bool empty = ContainedItems.empty();
    ShowNode(EmptyWarning.Get(), empty);
    SetCounterText(std::to_string(StackSize()) + "/" + std::to_string(MaxAmount));
    ShowNode(Num_txt ? Num_txt->gameObject() : nullptr, !empty && HasPlayer);
}

void Container::DeactiveCounter() { ShowNode(Num_txt ? Num_txt->gameObject() : nullptr, false); }

// ---- carriers --------------------------------------------------------------------------

Container::CarrierEntry* Container::Find(const IItemContainer* carrier) {
    for (auto& e : CurrentCarriers)
        if (e.carrier.Get() == carrier) return &e;
    return nullptr;
}

bool Container::IsEngaged(const IItemContainer* carrier) const {
    return std::any_of(CurrentCarriers.begin(), CurrentCarriers.end(),
                       [&](const CarrierEntry& e) { return carrier && e.carrier.Get() == carrier; });
}

void Container::StartDepletion(IItemContainer* carrier, bool Deplete) {
    if (!carrier) return;
    CarrierEntry* entry = Find(carrier);
    if (!Deplete) {
        if (entry) {
            StopRoutine(entry->routine);
            entry->routine.Clear();
        }
        return;
    }
    if (entry && entry->routine.IsRunning()) return;  // one routine per carrier
    RoutineHandle routine = StartRoutine(DepleteItems(Ref<IItemContainer>(carrier)));
    entry = Find(carrier);  // the routine's first step may not touch the list, but be safe
    if (!entry) {
        CurrentCarriers.push_back({Ref<IItemContainer>(carrier), {}, carrier->IsPlayer(), 0});
        entry = &CurrentCarriers.back();
    }
    entry->routine = routine;
}

Routine Container::DepleteItems(Ref<IItemContainer> carrier) {
    co_await DepleteDelay;
    // A carrier that is gone ends the routine; otherwise it runs until stopped, idling frame
    // by frame while the carrier has nothing of our type or we are full.
    while (IItemContainer* c = carrier.Get()) {
        if (HasSpace() && c->ItemCount(Type) > 0) {
            PutItem(c->GetItem(Type));
            co_await DepleteDelay;
        } else {
            co_await FrameWait;
        }
    }
}

void Container::OnTriggerEnter(Collider* other) {
    if (!other) return;
    IItemContainer* carrier = other->gameObject()->GetComponentInParent<IItemContainer>();
    if (!carrier || carrier == this) return;
    CarrierEntry* entry = Find(carrier);
    if (entry && entry->overlaps > 0) {
        ++entry->overlaps;
    } else if (carrier->AutoDeplete()) {
        // Recorded already when it asked to start from outside: engage that record.
        if (!entry) {
            CurrentCarriers.push_back({Ref<IItemContainer>(carrier), {}, carrier->IsPlayer(), 0});
            entry = &CurrentCarriers.back();
        }
        entry->overlaps = 1;
        carrier->AddForDepleteCallBack(Callback(), false);
    }
    if (carrier->AutoDeplete() && carrier->IsPlayer()) {
        HasPlayer = true;
        CancelInvoke();  // a pending "DeactiveCounter" from a moment ago
    }
    UpdateUI();
}

void Container::Disengage(size_t index) {
    CarrierEntry entry = CurrentCarriers[index];
    CurrentCarriers.erase(CurrentCarriers.begin() + long(index));
    StopRoutine(entry.routine);
    if (IItemContainer* c = entry.carrier.Get()) c->RemoveFromDepleteCallBack(Callback());
    if (entry.isPlayer) {
        if (Num_txt && Num_txt->gameObject()->ActiveSelf()) Invoke("DeactiveCounter", kCounterLinger);
        HasPlayer = false;
    }
}

void Container::DropVanishedCarriers() {
    for (size_t i = CurrentCarriers.size(); i-- > 0;)
        if (!CurrentCarriers[i].carrier) Disengage(i);
}

void Container::OnTriggerExit(Collider* other) {
    // A null collider: the other side was destroyed while inside.
    if (!other) {
        DropVanishedCarriers();
        return;
    }
    IItemContainer* carrier = other->gameObject()->GetComponentInParent<IItemContainer>();
    if (!carrier || carrier == this) return;
    // A carrier with a body and a pick-up volume comes in twice; it has left when the last
    // of them has. It is let go whatever its AutoDeplete says now: it was engaged when it
    // came in, and our callback left behind would reach a container it is no longer in.
    for (size_t i = 0; i < CurrentCarriers.size(); ++i)
        if (CurrentCarriers[i].carrier.Get() == carrier) {
            if (--CurrentCarriers[i].overlaps <= 0) Disengage(i);
            return;
        }
}

void Container::OnDisable() {
    // An inactive container hears no trigger exits, so it lets go of everyone now; carriers
    // still inside engage again when it comes back.
    while (!CurrentCarriers.empty()) Disengage(CurrentCarriers.size() - 1);
}
