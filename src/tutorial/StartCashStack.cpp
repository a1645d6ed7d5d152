/*
 * Lays out the starting cash once and hands it over to the wallet without a gap. Start fills the
 * pile or hides it, depending on the stored flag. When emptying starts, DepleteStarted stores that
 * flag and promises the whole pile to the wallet; after that, NoteTaken and AddCash correct the
 * promise through KeepPromise. FullDeplete hides the pile and completes the step.
 */
#include "tutorial/StartCashStack.h"

#include <algorithm>

#include "customers/UIManager.h"
#include "platform/core/Log.h"
#include "platform/data/Reflection.h"
#include "platform/prefs/Prefs.h"
#include "tutorial/MarkerArea.h"

REGISTER_COMPONENT(StartCashStack)
void StartCashStack::Reflect(TypeBuilder<StartCashStack>& t) {
    t.Field("cash_pref", &StartCashStack::cash_pref).Field("StartAmount", &StartCashStack::StartAmount);
    t.Validate([](StartCashStack& s, ReadContext& ctx) {
        const std::string who = "'" + s.Name() + "' (StartCashStack): ";
        if (s.StartAmount <= 0)
            ctx.Problem(who + "StartAmount must be 1 or more, is " + std::to_string(s.StartAmount) +
                        ": an empty pile can never be collected");
        if (!s.cash_pref)
            ctx.Problem(who + "needs cash_pref, the Cash template of its notes");
        else if (s.cash_pref->Value < 1)
            ctx.Problem(who + "its cash_pref '" + s.cash_pref->Name() + "' needs a Value of 1 or more (the note size), is " +
                        std::to_string(s.cash_pref->Value));
    });
}

bool StartCashStack::HasSpawned() const { return Prefs::GetBool(Key, false); }

Vec2 StartCashStack::PointerAreaSize() const { return tutorial_marker::AroundFootprint(Size, CellsCount); }

void StartCashStack::Start() {
    if (HasSpawned()) {
        gameObject()->SetActive(false);
        return;
    }
    Fill();
}

void StartCashStack::Fill() {
    Cash* tmpl = cash_pref.Get();
    if (!tmpl) {
        Log::Error("'" + gameObject()->Path() + "' (StartCashStack): no cash_pref; the start cash is not laid out");
        return;
    }
    int note = tmpl->Value;
    if (note < 1) {
        Log::Error("'" + gameObject()->Path() + "' (StartCashStack): cash_pref '" + tmpl->Name() +
                   "' has no Value; the start cash lies as one note");
        // The loop below needs a note of at least 1: a 0 would take nothing off remaining, and it
        // would never end.
        note = StartAmount;
    }
    for (int remaining = StartAmount; remaining > 0;) {
        // The last note takes the rest: a StartAmount of 45 with notes of 20 gives 20, 20 and 5.
        const int value = std::min(note, remaining);
        const Vec3 slot = GetPos();
        Cash* cash = tmpl->Create(slot, slot, value, {});
        if (!cash) break;
        UIManager::Made(value);
        AddCash(cash);
        remaining -= value;
    }
}

void StartCashStack::DepleteStarted() {
    Prefs::SetBool(Key, true);
    // Set before the save below, along with the promise, so the stored flag and the money under
    // way are written together. It also makes AddCash promise notes that arrive during the
    // emptying.
    promising_ = true;
    KeepPromise();
    // Written in the same frame as the flag, so even a crash now keeps the start cash.
    if (UIManager* wallet = UIManager::Instance.Get()) wallet->SaveData();
}

void StartCashStack::AddCash(Cash* note) {
    CashStack::AddCash(note);
    if (promising_) KeepPromise();
}

void StartCashStack::NoteTaken(Cash&) { KeepPromise(); }

// Before the emptying promised_ is 0, so the full amount counts; once all is promised this gives
// 0, and no note is counted twice.
int64_t StartCashStack::MoneyHeld() const { return int64_t(CashAmount) - promised_; }

void StartCashStack::KeepPromise() {
    UIManager* wallet = UIManager::Instance.Get();
    if (!wallet) return;  // a note collected without a wallet says so itself
    // Only the difference is sent. With 45 lying and nothing promised it is +45; when CashAmount
    // has dropped to 25, it is 25 - 45 = -20.
    wallet->AddCashInFlight(int64_t(CashAmount) - promised_);
    promised_ = CashAmount;
}

void StartCashStack::FullDeplete() {
    gameObject()->SetActive(false);
    Prefs::SetBool(Key, true);
    OnTutorialComplete.Raise();
}

void StartCashStack::OnTutorialTargeted() {
    Center = CenterPoint();
    Center.y = 0;
    // Center must be set by now, as the manager places the marker during this call. It also
    // subscribes to the completion here, so the raise below reaches it.
    OnTutorialStart.Raise();
    // Collected in an earlier run (or this one): nothing is left to do.
    if (HasSpawned() && !IsDepleting() && NoteCount() == 0) OnTutorialComplete.Raise();
}
