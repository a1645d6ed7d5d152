/*
 * Sells a target for cash that the player pays in thrown banknotes. Entering the volume registers
 * StartDepletion with the player's container, which starts or stops the Payment coroutine; each
 * note lowers CalculateAmount when it is thrown and CurrentAmount when it lands. The gap between
 * the two is the money in flight, so throwing ends at the first and the purchase at the second.
 * Finished then closes the area, saves, unlocks the target and shows the connected areas.
 */
#include "spending/CashArea.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "customers/Cash.h"
#include "customers/UIManager.h"
#include "frame/LevelLoad.h"
#include "platform/anim/ClipPlayer.h"
#include "platform/core/Log.h"
#include "platform/data/Reflection.h"
#include "platform/physics/Collider.h"
#include "platform/prefs/Prefs.h"
#include "platform/ui/Image.h"
#include "spending/SpendChecks.h"
#include "ui/ResourcePanel.h"

namespace {
std::string Number(float v) {
    char text[32];
    // %g keeps six significant digits and drops trailing zeros, so 0.6f reads "0.6".
    std::snprintf(text, sizeof text, "%g", double(v));
    return text;
}
}  // namespace

REGISTER_COMPONENT(CashArea)
void CashArea::Reflect(TypeBuilder<CashArea>& t) {
    t.Field("CashAmount", &CashArea::CashAmount)
        .Field("Target", &CashArea::Target)
        .Field("Cash_pref", &CashArea::Cash_pref)
        .Field("CashSpawnRate", &CashArea::CashSpawnRate)
        .Field("CollectPoint", &CashArea::CollectPoint)
        .Field("UIPanel", &CashArea::UIPanel)
        .Field("VPCCurve", &CashArea::VPCCurve)
        .Field("Anim", &CashArea::Anim)
        .Field("Fill_img", &CashArea::Fill_img)
        .Field("ConnectedAreas", &CashArea::ConnectedAreas);
    t.Method("SaveData", &CashArea::SaveData)
        .Method("Finished", &CashArea::Finished)
        .Method("UnlockAreas", &CashArea::UnlockAreas);
    t.NeedsGuid();
    t.Validate([](CashArea& a, ReadContext& ctx) {
        const std::string who = spend_checks::Who(a);
        spend_checks::CheckSoldTarget(a.Target.Get(), true, who, "Target", ctx);
        if (!a.Cash_pref) ctx.Problem(who + "needs Cash_pref, the banknote template it throws");
        if (!a.CollectPoint) ctx.Problem(who + "needs CollectPoint, where the banknotes fly to");
        if (a.CashSpawnRate < 0)
            ctx.Problem(who + "CashSpawnRate must be 0 or more seconds, is " + Number(a.CashSpawnRate));
        // A first note worth nothing would be thrown again and again without paying anything.
        const float first = a.VPCCurve.Evaluate(0);
        if (first < 1)
            ctx.Problem(who + "VPCCurve(0) is " + Number(first) + ": the first banknote must be worth at least 1");
        spend_checks::CheckTriggerVolume(a, who, "the volume the player stands in", ctx);
        for (size_t i = 0; i < a.ConnectedAreas.size(); ++i)
            if (!a.ConnectedAreas[i]) ctx.Problem(who + "ConnectedAreas[" + std::to_string(i) + "] links nothing");
    });
}

std::string CashArea::Who() const { return "'" + gameObject()->Path() + "' (" + GetTypeInfo().name + ")"; }

std::string CashArea::Key() const {
    const std::string id = PersistentIdOf(gameObject());
    // An empty id stays empty so callers can skip saving; with the suffix added, all areas without
    // an id would share the key "Cash".
    return id.empty() ? id : id + "Cash";
}

// ---- set-up and saving -----------------------------------------------------------------

void CashArea::Awake() {
    Guid = GetComponent<PersistentId>();
    DepleteWait = Wait::Seconds(CashSpawnRate);
}

void CashArea::Start() {
    const Delegate<> save(this, &CashArea::SaveData);
    if (!LevelLoad::OnSaveData.Contains(save)) LevelLoad::OnSaveData.Add(save);
    const std::string key = Key();
    if (key.empty()) Log::Error(Who() + ": no guid on its object; what is still to pay is not kept");
    // Both counters start equal because no note is in flight yet. Without a stored value the full
    // price is due.
    CurrentAmount = CalculateAmount = key.empty() ? CashAmount : Prefs::GetInt(key, CashAmount);
    TargetBuilding = LinkedAs<ISpendable>(Target.Get());
    const bool paid = CalculateAmount <= 0;
    if (ISpendable* target = TargetBuilding.Get()) target->Unlock(paid);
    else Log::Error(Who() + ": Target is not something that can be bought; nothing is unlocked");
    if (paid) {
        Closed = true;
        gameObject()->SetActive(false);
    }
    // Shows the restored remainder, not the full price, so a half-paid area continues where it was
    // left.
    if (ResourcePanel* panel = UIPanel.Get()) panel->AddType(ItemType::Cash, CalculateAmount);
    ShowPaid();
    if (paid) UnlockAreas();
}

void CashArea::SaveData() {
    const std::string key = Key();
    // Saves what is still to be thrown, as notes in flight have already left the wallet. With a
    // price of 100, 30 thrown and 10 landed, this stores 70; storing CurrentAmount would charge 20
    // twice.
    if (!key.empty()) Prefs::SetInt(key, CalculateAmount);
}

// ---- the player ------------------------------------------------------------------------

void CashArea::OnTriggerEnter(Collider* other) {
    if (!other || Closed) return;
    IItemContainer* container = other->gameObject()->GetComponentInParent<IItemContainer>();
    if (!container || !container->IsPlayer()) return;  // workers never pay
    // The player may have several colliders, so overlaps are counted: two entered and one left
    // keeps the payment going, and only the last exit releases.
    if (CurrentContainer.Get() == container) {
        ++playerOverlaps_;
        return;
    }
    if (CurrentContainer) return;
    CurrentContainer = container;
    playerOverlaps_ = 1;
    container->AddForDepleteCallBack(DepleteCallBack(this, &CashArea::StartDepletion), false);
}

void CashArea::OnTriggerExit(Collider* other) {
    if (!other) {
        // The other side was destroyed while inside: if that was the player, let go.
        if (!CurrentContainer && playerOverlaps_ > 0) Release();
        return;
    }
    IItemContainer* container = other->gameObject()->GetComponentInParent<IItemContainer>();
    if (!container || container != CurrentContainer.Get()) return;
    if (--playerOverlaps_ <= 0) Release();
}

void CashArea::OnDisable() { Release(); }

void CashArea::Release() {
    // The running payment is stopped before the reference is dropped. Repeated calls are harmless,
    // which matters because Finished calls this and then disables the object, which leads here
    // again.
    StopRoutine(CurrentDepletion);
    CurrentDepletion.Clear();
    if (IItemContainer* player = CurrentContainer.Get())
        player->RemoveFromDepleteCallBack(DepleteCallBack(this, &CashArea::StartDepletion));
    CurrentContainer = nullptr;
    playerOverlaps_ = 0;
}

void CashArea::StartDepletion(IItemContainer* /*container*/, bool Deplete) {
    // The container reports both directions through one callback: false pauses the payment but
    // keeps the player registered, so a later true resumes it.
    if (!Deplete) {
        StopRoutine(CurrentDepletion);
        CurrentDepletion.Clear();
        return;
    }
    // A second payment beside a running one would pay twice and could never be stopped.
    if (Closed || !CurrentContainer || CurrentDepletion.IsRunning()) return;
    CurrentDepletion = StartRoutine(Payment());
}

// ---- paying ----------------------------------------------------------------------------

int CashArea::Bite(int index) const {
    const float v = VPCCurve.Evaluate(float(index));
    // At least 1, so each note makes progress. The upper limit, about 1.07 billion, still fits an
    // int after rounding to float, where the largest int itself would round up past the range.
    return int(std::clamp(v, 1.0f, float(std::numeric_limits<int>::max() / 2)));
}

Routine CashArea::Payment() {
    // Counts the notes thrown in this visit, so the curve starts again from 0 each time the
    // payment is restarted.
    int index = 0;
    int bite = std::min(CalculateAmount, Bite(0));
    for (;;) {
        // The wait comes first: CashSpawnRate is also the pause before the first note.
        co_await DepleteWait;
        // Fetched anew after each wait, because the player may have left or been destroyed
        // meanwhile.
        IItemContainer* player = CurrentContainer.Get();
        // Gone, or every note is on its way: nothing more to do here.
        if (!player || Closed || CalculateAmount <= 0) co_return;
        UIManager* wallet = UIManager::Instance.Get();
        // When the wallet refuses, bite and index stay as they are and the same amount is tried
        // after the next wait.
        if (wallet && wallet->SpendCash(bite)) {
            const int sent = bite;
            CalculateAmount -= sent;
            ++index;
            // The smallest of the remainder, the curve and the wallet: 12 to pay, a curve value of
            // 5 and 3 coins make the next note 3. The floor of 1 covers an empty wallet; when
            // nothing is left to pay, the check after the wait ends the routine before that 1 is
            // spent.
            bite = std::max(1, std::min({CalculateAmount, Bite(index), wallet->CoinAmount}));
            const Vec3 to = CollectPoint ? CollectPoint->Position() : transform()->Position();
            Cash* note = Cash_pref ? Cash_pref->Create(player->BasePos(), to, sent, Delegate<Cash*>(this, &CashArea::GetMoney))
                                   : nullptr;
            if (!note) {
                // The money has left the wallet: it must still count.
                Log::Error(Who() + ": no banknote to throw; " + std::to_string(sent) + " is counted without one");
                Landed(sent);
            } else if (note->gameObject()->ActiveSelf() && !note->CurrentMove.IsRunning()) {
                // Thrown from where it lands (the player stands on the collect point): no
                // flight, so no arrival either.
                GetMoney(note);
            }
        }
    }
}

void CashArea::GetMoney(Cash* cash) {
    if (!cash) return;
    // Read before the note is switched off and may be used again.
    const int value = cash->Value;
    cash->gameObject()->SetActive(false);
    Landed(value);
}

void CashArea::Landed(int value) {
    CurrentAmount -= value;
    if (ResourcePanel* panel = UIPanel.Get()) panel->ManualUpdate(ItemType::Cash, CurrentAmount);
    ShowPaid();
    if (ClipPlayer* anim = Anim.Get()) {
        // Notes can land faster than the clip plays, so it restarts from the beginning for each
        // one.
        anim->Rewind();
        anim->Play();
    }
    // Tests the landed amount, so the area stays open until the last note has arrived, even though
    // throwing ended earlier.
    if (CurrentAmount <= 0) Finished();
}

void CashArea::ShowPaid() {
    Image* fill = Fill_img.Get();
    if (!fill) return;
    // With a price of 200 and 50 still to land the bar shows 0.75. A price of 0 counts as full,
    // which also avoids dividing by zero.
    fill->fillAmount = CashAmount > 0 ? std::clamp(1.0f - float(CurrentAmount) / float(CashAmount), 0.0f, 1.0f) : 1.0f;
}

void CashArea::Finished() {
    if (Closed) return;
    // Set before anything else, so calls that come back in during the steps below neither start a
    // payment nor finish twice.
    Closed = true;
    Release();
    const std::string key = Key();
    if (!key.empty()) Prefs::SetInt(key, 0);
    // Everything goes in the same batch as the bought flag: a game killed before the next
    // autosave would otherwise find the area bought and the wallet from before its payment.
    LevelLoad::RaiseSaveEvents();
    // Comes after the save, so what the target does on being bought is not part of that batch.
    if (ISpendable* target = TargetBuilding.Get()) target->JustUnlocked();
    gameObject()->SetActive(false);
    UnlockAreas();
}

void CashArea::UnlockAreas() {
    for (const auto& area : ConnectedAreas)
        if (area) area->SetActive(true);
}
