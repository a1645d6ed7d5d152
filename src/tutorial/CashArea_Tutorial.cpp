#include "tutorial/CashArea_Tutorial.h"

#include <algorithm>

#include "customers/CustomerSpawner.h"
#include "customers/UIManager.h"
#include "platform/data/Reflection.h"
#include "platform/prefs/Prefs.h"
#include "player/CameraFocusManager.h"
#include "tutorial/Customer_Person_Tutorial.h"
#include "tutorial/TutorialManager.h"

REGISTER_COMPONENT(CashArea_Tutorial)
void CashArea_Tutorial::Reflect(TypeBuilder<CashArea_Tutorial>& t) {
    t.Field("CustomerSpawnStart", &CashArea_Tutorial::CustomerSpawnStart)
        .Field("TutorialPoint", &CashArea_Tutorial::TutorialPoint)
        .Field("Size", &CashArea_Tutorial::Size)
        .Field("CameraFocus", &CashArea_Tutorial::CameraFocus)
        .Field("OverrideCashTutorial", &CashArea_Tutorial::OverrideCashTutorial)
        .Field("OverrideAmount", &CashArea_Tutorial::OverrideAmount);
    t.Method("SetFocus", &CashArea_Tutorial::SetFocus);
    t.Validate([](CashArea_Tutorial& a, ReadContext& ctx) {
        const std::string who = "'" + a.Name() + "' (CashArea_Tutorial): ";
        if (a.OverrideCashTutorial && a.OverrideAmount < 0)
            ctx.Problem(who + "OverrideAmount must be 0 or more, is " + std::to_string(a.OverrideAmount));
        if (a.Size.x < 0 || a.Size.y < 0) ctx.Problem(who + "Size must not be negative");
    });
}

Vec3 CashArea_Tutorial::BasePoint() const {
    return TutorialPoint ? TutorialPoint->Position() : transform()->Position();
}

bool CashArea_Tutorial::HasShownCustomer() const { return Prefs::GetInt(CustomerTutorialKey, 0) == 1; }

void CashArea_Tutorial::TutorialPrepare() { gameObject()->SetActive(false); }

void CashArea_Tutorial::Start() {
    CashArea::Start();
    started_ = true;
}

int CashArea_Tutorial::Owed() const {
    if (Closed) return 0;
    // Hidden until its turn, it may not have started: then only the store knows. Once it
    // has, the live count does (bites paid since the last save are not stored yet).
    if (started_) return CalculateAmount;
    const std::string key = Key();
    return key.empty() ? CashAmount : Prefs::GetInt(key, CashAmount);
}

void CashArea_Tutorial::OnTutorialTargeted() {
    waiting_ = true;
    if (CameraFocus && Owed() > 0)
        if (CameraFocusManager* focus = CameraFocusManager::Instance.Get()) focus->SetTemporaryFocus(transform());
    CheckCash();
}

void CashArea_Tutorial::CheckCash() {
    if (!waiting_) return;
    const int owed = Owed();
    NeededCash = std::min(OverrideCashTutorial ? OverrideAmount : CashAmount, std::max(owed, 0));
    // Paid off before its turn (in bites, or in an earlier run): done as soon as it begins.
    // An area that never started shows itself, so that it starts, finds itself paid and
    // restores what it sold.
    if (owed <= 0 && (Closed || !started_)) {
        StopWaiting();
        if (!started_) gameObject()->SetActive(true);
        OnTutorialStart.Raise();
        OnTutorialComplete.Raise();
        return;
    }
    UIManager* wallet = UIManager::Instance.Get();
    if (wallet && wallet->HasCash(NeededCash)) {
        StopWaiting();
        gameObject()->SetActive(true);
        OnTutorialStart.Raise();
        return;
    }
    if (!listening_) {
        UIManager::OnCashUpdate.Add(this, &CashArea_Tutorial::CheckCash);
        listening_ = true;
    }
}

void CashArea_Tutorial::StopWaiting() {
    waiting_ = false;
    if (!listening_) return;
    UIManager::OnCashUpdate.Remove(this, &CashArea_Tutorial::CheckCash);
    listening_ = false;
}

void CashArea_Tutorial::Finished() {
    const bool wasOpen = !Closed;
    CashArea::Finished();
    if (!wasOpen) return;
    // Paid off while its step still waited for cash (the area was shown by the one before
    // it): the step begins and is done in one go.
    if (waiting_) {
        StopWaiting();
        OnTutorialStart.Raise();
    }
    OnTutorialComplete.Raise();
}

void CashArea_Tutorial::UnlockAreas() {
    CashArea::UnlockAreas();
    if (!CustomerSpawnStart) return;
    if (CustomerSpawner* spawner = CustomerSpawner::Instance.Get()) spawner->StartSpawn();
    if (TutorialManager::IsInTutorial && !HasShownCustomer()) Invoke("SetFocus", 0.5f);
}

void CashArea_Tutorial::SetFocus() {
    Prefs::SetBool(CustomerTutorialKey, true);
    CustomerSpawner* spawner = CustomerSpawner::Instance.Get();
    Customer_Person* first = spawner ? spawner->TutorialCustomer.Get() : nullptr;
    if (CameraFocusManager* focus = CameraFocusManager::Instance.Get(); focus && first)
        focus->SetTemporaryFocus(first->transform());
}
