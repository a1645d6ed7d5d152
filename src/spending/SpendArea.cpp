/*
 * Pulls required items out of carriers standing in a trigger volume and counts them off as they
 * land. Initiate expects RequiredItems_dict to be filled, since it hands that map to the panel. A
 * carrier entering gets an entry and a registered callback; the callback starts one DepleteItems
 * routine for it, which sends items off through Send. Each landing reaches onItemReach, which
 * lowers the count and calls Finish when no type is left. RequiredItems_dict changes on landing
 * and inFlight_ on sending, and the difference between them decides whether another item is taken.
 */
#include "spending/SpendArea.h"

#include <algorithm>
#include <cstdio>

#include "frame/LevelLoad.h"
#include "platform/core/Log.h"
#include "platform/data/Reflection.h"
#include "platform/physics/Collider.h"
#include "platform/prefs/Prefs.h"
#include "spending/SpendChecks.h"
#include "ui/ResourcePanel.h"

namespace {
// %g drops trailing zeros, so -0.5 reads as -0.5 in the message and not as -0.500000.
std::string Number(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", double(v));
    return text;
}

// A carrier's Isdepleting flag as one pull holds it: set by Take, cleared by Release or when
// the pull's frame goes away (the pull ended, was stopped, or its area went inactive), and
// only if this pull set it.
class DepleteClaim {
public:
    explicit DepleteClaim(Ref<IItemContainer> carrier) : carrier_(carrier) {}
    ~DepleteClaim() { Release(); }
    // A copy would clear the flag when it went away, while the pull that set it was still running.
    DepleteClaim(const DepleteClaim&) = delete;
    DepleteClaim& operator=(const DepleteClaim&) = delete;

    void Take() {
        if (IItemContainer* c = carrier_.Get()) {
            c->SetIsdepleting(true);
            held_ = true;
        }
    }
    // Runs at the end of a pull and again from the destructor. held_ makes the second run do
    // nothing; otherwise it could clear a claim that another area's pull has taken in between.
    void Release() {
        if (!held_) return;
        held_ = false;
        if (IItemContainer* c = carrier_.Get()) c->SetIsdepleting(false);
    }

private:
    Ref<IItemContainer> carrier_;
    bool held_ = false;
};
}  // namespace

REGISTER_COMPONENT(SpendArea)
void SpendArea::Reflect(TypeBuilder<SpendArea>& t) {
    t.Field("saveMode", &SpendArea::saveMode)
        .Field("resourcePanel", &SpendArea::resourcePanel)
        .Field("ResourceCollectPoint", &SpendArea::ResourceCollectPoint)
        .Field("UnlockTarget", &SpendArea::UnlockTarget)
        .Field("DepleteRate", &SpendArea::DepleteRate)
        .Field("DepleteAll", &SpendArea::DepleteAll);
    t.Method("SaveData", &SpendArea::SaveData).Method("ForceAsPriority", &SpendArea::ForceAsPriority);
    t.Validate([](SpendArea& a, ReadContext& ctx) {
        const std::string who = spend_checks::Who(a);
        if (a.DepleteRate < 0)
            ctx.Problem(who + "DepleteRate must be 0 or more seconds, is " + Number(a.DepleteRate));
        if (!a.ResourceCollectPoint) ctx.Problem(who + "needs ResourceCollectPoint, where the pulled items fly to");
        // Build areas sell things that wait hidden; their own check says so.
        spend_checks::CheckSoldTarget(a.UnlockTarget.Get(), false, who, "UnlockTarget", ctx);
        spend_checks::CheckTriggerVolume(a, who, "the volume carriers stand in", ctx);
        // An object read as part of a template is exempt from needing the guid.
        if (a.saveMode != SaveMode::None && !ctx.inTemplate && PersistentIdOf(a.gameObject()).empty())
            ctx.Problem(who + "saves its progress (saveMode " + EnumName(a.saveMode) +
                        ") and needs a \"guid\" on its object to key it");
    });
}

std::string SpendArea::Who() const { return "'" + gameObject()->Path() + "' (" + GetTypeInfo().name + ")"; }

// ---- creation and set-up ---------------------------------------------------------------

void SpendArea::Awake() { Create(); }

// Reached from both Awake and Initiate, in either order. The flag keeps a late second call from
// emptying CurrentCarriers while carriers are engaged.
void SpendArea::Create() {
    if (created_) return;
    created_ = true;
    CurrentCarriers.reserve(kCarriersAtOnce);
    nodes_.Stock(2 * size_t(EnumCount<ItemType>()));  // the price list and what is in flight
    // Pulled items fly under the collect point until they land and go back to their pool.
    Transform* collect = ResourceCollectPoint ? ResourceCollectPoint.Get() : transform();
    collect->ReserveChildren(size_t(collect->ChildCount()) + kItemsInFlight);
    GUID = GetComponent<PersistentId>();
    DepleteWait = Wait::Seconds(DepleteRate);
    FrameWait = Wait::EndOfFrame{};
    CurrentCarriers.clear();
}

bool SpendArea::CanSpend() const { return gameObject()->ActiveSelf(); }

std::string SpendArea::SaveKey() const { return PersistentIdOf(gameObject()); }

bool SpendArea::HasBuilt() const {
    if (saveMode == SaveMode::None) return false;
    const std::string key = SaveKey();
    // Without a key nothing can be looked up, so the area counts as not built.
    return !key.empty() && Prefs::GetBool(key, false);
}

void SpendArea::BuildRequired(const std::vector<RequiredItem>& items) {
    // Filled in place: the panel keeps a pointer to this very map. Its nodes are reused.
    nodes_.Empty(RequiredItems_dict);
    nodes_.Empty(inFlight_);
    const bool saved = saveMode != SaveMode::None;
    const std::string key = saved ? SaveKey() : std::string();
    for (int i = 0; i < EnumCount<ItemType>(); ++i) {
        const ItemType type = ItemType(i);
        // Each type gets an entry at zero, so later lookups with inFlight_[type] find a node and
        // insert none.
        nodes_.Put(inFlight_, type, 0);
        // A saved count wins over the level's list. If the list asks for 5 and 2 was saved, 2 are
        // wanted; if 0 was saved, the type is left out entirely and does not fall back to 5.
        if (saved && !key.empty() && Prefs::HasKey(key + EnumName(type))) {
            const int left = Prefs::GetInt(key + EnumName(type), 0);
            if (left > 0) nodes_.Put(RequiredItems_dict, type, left);
            continue;
        }
        // The first entry of a type is taken; further entries of the same type are ignored, not
        // added up.
        for (const RequiredItem& r : items)
            if (r.Type == type) {
                nodes_.Put(RequiredItems_dict, type, r.Count);
                break;
            }
    }
}

// A null result means there is nothing to subscribe to, and both Initiate and UnsubscribeSave skip
// their step on it.
Event<>* SpendArea::SaveEvent() const {
    switch (saveMode) {
        case SaveMode::Temporary: return &LevelLoad::OnSaveData;
        case SaveMode::Permanant: return &LevelLoad::OnPermanantSaveData;
        default: return nullptr;
    }
}

void SpendArea::UnsubscribeSave() {
    if (Event<>* e = SaveEvent()) e->Remove(this, &SpendArea::SaveData);
}

void SpendArea::Initiate() {
    Create();
    if (Event<>* e = SaveEvent()) {
        // Re-armed upgrade areas come through here at every step: one subscription is enough.
        const Delegate<> save(this, &SpendArea::SaveData);
        if (!e->Contains(save)) e->Add(save);
        if (SaveKey().empty())
            Log::Error(Who() + ": saveMode " + EnumName(saveMode) + " but no guid on its object; progress is not kept");
    }
    TypesCount = EnumCount<ItemType>();
    Target = LinkedAs<ISpendable>(UnlockTarget.Get());
    // The panel stays hidden for an area whose finished flag was saved in an earlier run.
    const bool show = saveMode == SaveMode::None || !HasBuilt();
    if (ResourcePanel* panel = resourcePanel.Get()) {
        panel->gameObject()->SetActive(show);
        if (show) panel->Init(RequiredItems_dict);
    }
}

void SpendArea::SaveData() {
    const std::string key = SaveKey();
    if (key.empty()) return;
    // A type that has been fully delivered stays in the map at 0 and is written as 0. That entry
    // is what tells BuildRequired after a restart that the type is done.
    for (const auto& [type, left] : RequiredItems_dict) Prefs::SetInt(key + EnumName(type), left);
}

void SpendArea::ForceAsPriority() { Priority = true; }

// ---- pulling ---------------------------------------------------------------------------

RoutineHandle SpendArea::ManualDepletion(IItemContainer* container, Delegate<> DepleteCallBack) {
    if (!container) return {};
    // This pull is not recorded in CurrentCarriers, so Finish and OnDisable do not stop it through
    // Disengage. The returned handle is the caller's means of stopping it.
    return StartRoutine(DepleteItems(Ref<IItemContainer>(container), std::move(DepleteCallBack)));
}

void SpendArea::StartDepletion(IItemContainer* container, bool Deplete) {
    CarrierEntry* entry = Find(container);
    if (!entry) return;  // only carriers standing in the area register this callback
    if (!Deplete) {
        // Items already flying are not called back; they still land and count.
        StopRoutine(entry->routine);
        entry->routine.Clear();
        return;
    }
    if (entry->routine.IsRunning()) return;  // one pull per carrier
    RoutineHandle pull = StartRoutine(DepleteItems(entry->carrier, {}));
    // Looked up again in case starting the routine changed CurrentCarriers, which would leave the
    // earlier pointer dangling.
    if ((entry = Find(container))) entry->routine = pull;
}

// The parameters are taken by value because the routine outlives the call that starts it;
// references would dangle after the first wait.
Routine SpendArea::DepleteItems(Ref<IItemContainer> carrier, Delegate<> DepleteCallBack) {
    DepleteClaim claim(carrier);
    co_await DepleteWait;
    while (carrier && carrier->Isdepleting()) co_await FrameWait;
    // The carrier may have been destroyed during the waits, so it is also tested again before each
    // later use.
    if (!carrier) co_return;
    claim.Take();

    const Delegate<Item*> counted(this, &SpendArea::onItemReach);
    for (int t = 0; t < EnumCount<ItemType>(); ++t) {
        const ItemType type = ItemType(t);
        // The iterator is kept across waits, which works because a landing lowers the count in
        // place and erases nothing. With 5 wanted and 2 flying, 3 more are due. If one lands, 4
        // are wanted and 1 is flying, still 3.
        auto wanted = RequiredItems_dict.find(type);
        if (wanted == RequiredItems_dict.end() || !carrier || !carrier->HasItemType(type)) continue;
        // Items already on their way count as given: a pull that starts while earlier ones are
        // still flying (the carrier stepped out and in again) takes only what is missing, so no
        // item is taken only to vanish as surplus.
        while (wanted->second - inFlight_[type] > 0) {
            // Counted before it leaves: an item with no flight time lands inside Send.
            ++inFlight_[type];
            // Another station engaged with the same carrier may have taken some meanwhile.
            if (!Send(carrier.Get(), type, counted)) {
                // Undone because nothing left the carrier. A count left too high would make later
                // pulls take one item too few.
                --inFlight_[type];
                break;
            }
            co_await DepleteWait;
        }
    }
    if (DepleteAll) {
        const Delegate<Item*> surplus(this, &SpendArea::OnSurplusReach);
        for (int t = 0; t < EnumCount<ItemType>(); ++t) {
            const ItemType type = ItemType(t);
            if (!carrier || !carrier->HasItemType(type)) continue;
            // The number is fixed before the first item goes, so items the carrier picks up
            // meanwhile cannot prolong this loop. Surplus items are not entered in inFlight_, as
            // they pay for nothing.
            const int n = carrier->ItemCount(type);
            for (int i = 0; i < n; ++i) {
                if (!Send(carrier.Get(), type, surplus)) break;
                co_await DepleteWait;
            }
        }
    }

    // Released before the callback, so code run by it already finds the carrier free for another
    // pull.
    claim.Release();
    if (DepleteCallBack) DepleteCallBack();
    if (CarrierEntry* entry = Find(carrier.Get())) entry->routine.Clear();
}

bool SpendArea::Send(IItemContainer* carrier, ItemType type, const Delegate<Item*>& onArrive) {
    if (!carrier || carrier->ItemCount(type) <= 0) return false;
    Item* item = carrier->GetItem(type);
    if (!item) return false;
    item->ActivateCol(false);
    // Without a collect point the items fly to the area itself, the same fallback Create uses when
    // reserving room.
    item->GoTo(ResourceCollectPoint ? ResourceCollectPoint.Get() : transform(), Vec3::Zero(), onArrive);
    return true;
}

bool SpendArea::StillRequired(ItemType type) const {
    auto it = RequiredItems_dict.find(type);
    return it != RequiredItems_dict.end() && it->second > 0;
}

void SpendArea::onItemReach(Item* item) {
    if (!item) return;
    const Delegate<Item*> self(this, &SpendArea::onItemReach);
    // Cleared only while it is still this callback; one that somebody else has set on the item is
    // left in place.
    if (item->OnArrive == self) item->OnArrive = {};
    const ItemType type = item->Type;
    item->gameObject()->SetActive(false);
    // BuildRequired resets these counts, so an item sent earlier may land with nothing to
    // subtract. A negative count would make the pull take more than is wanted.
    if (inFlight_[type] > 0) --inFlight_[type];
    if (!StillRequired(type)) return;  // surplus of an overlapping pull

    // StillRequired has just shown that the entry exists and is above zero, so this neither
    // inserts a type nor goes negative.
    const int left = --RequiredItems_dict[type];
    if (ResourcePanel* panel = resourcePanel.Get()) panel->UpdatePanel();
    // Only a type reaching zero can complete the price. With one type at 1 and another at 2,
    // landing the first gives 0, but the loop then finds the 2 and the area stays open.
    if (left > 0) return;
    for (const auto& entry : RequiredItems_dict)
        if (entry.second > 0) return;
    // The panel is hidden before Finish, so an override that arms the area again and shows the
    // panel is not undone afterwards.
    if (ResourcePanel* panel = resourcePanel.Get()) panel->gameObject()->SetActive(false);
    Finish();
}

void SpendArea::OnSurplusReach(Item* item) {
    if (item) item->gameObject()->SetActive(false);
}

void SpendArea::Finish() {
    while (!CurrentCarriers.empty()) Disengage(CurrentCarriers.size() - 1);
    UnsubscribeSave();
    if (saveMode == SaveMode::None) return;
    const std::string key = SaveKey();
    if (!key.empty()) Prefs::SetBool(key, true);
}

// ---- carriers --------------------------------------------------------------------------

SpendArea::CarrierEntry* SpendArea::Find(const IItemContainer* carrier) {
    // A destroyed carrier's entry also resolves to null, so searching for null would wrongly match
    // it.
    if (!carrier) return nullptr;
    for (auto& e : CurrentCarriers)
        if (e.carrier.Get() == carrier) return &e;
    return nullptr;
}

bool SpendArea::IsEngaged(const IItemContainer* container) const {
    return container && std::any_of(CurrentCarriers.begin(), CurrentCarriers.end(),
                                    [&](const CarrierEntry& e) { return e.carrier.Get() == container; });
}

void SpendArea::Disengage(size_t index) {
    // Copied and erased before anything is called, so code that reaches back into this area no
    // longer finds the entry.
    CarrierEntry entry = CurrentCarriers[index];
    CurrentCarriers.erase(CurrentCarriers.begin() + long(index));
    StopRoutine(entry.routine);
    if (IItemContainer* c = entry.carrier.Get()) c->RemoveFromDepleteCallBack(Callback());
}

void SpendArea::OnTriggerEnter(Collider* other) {
    if (!other) return;
    IItemContainer* carrier = other->gameObject()->GetComponentInParent<IItemContainer>();
    if (!carrier) return;
    if (CarrierEntry* entry = Find(carrier)) {
        ++entry->overlaps;
        return;
    }
    // Asked only while the carrier has no entry. One that refuses is not recorded, so its next
    // volume to enter asks again.
    if (!carrier->AutoDeplete()) return;
    // Recorded before registering, because StartDepletion ignores a carrier that has no entry.
    CurrentCarriers.push_back({Ref<IItemContainer>(carrier), {}, 1});
    carrier->AddForDepleteCallBack(Callback(), false);
}

void SpendArea::OnTriggerExit(Collider* other) {
    if (!other) {
        // The other side was destroyed while inside.
        for (size_t i = CurrentCarriers.size(); i-- > 0;)
            if (!CurrentCarriers[i].carrier) Disengage(i);
        return;
    }
    IItemContainer* carrier = other->gameObject()->GetComponentInParent<IItemContainer>();
    for (size_t i = 0; i < CurrentCarriers.size(); ++i)
        if (carrier && CurrentCarriers[i].carrier.Get() == carrier) {
            // A carrier with three volumes inside goes 3, 2, 1, 0 and is let go at the third exit.
            // The return follows at once because Disengage has erased the entry at this index.
            if (--CurrentCarriers[i].overlaps <= 0) Disengage(i);
            return;
        }
}

// Each Disengage also stops the pull and unregisters the callback, so carriers do not go on
// calling an inactive area.
void SpendArea::OnDisable() {
    while (!CurrentCarriers.empty()) Disengage(CurrentCarriers.size() - 1);
}
