#include "tutorial/CashArea_Tutorial.h"

#include <algorithm>

#include "customers/CustomerSpawner.h"
#include "customers/Customer_Person.h"
#include "customers/UIManager.h"
#include "platform/data/Reflection.h"
#include "platform/prefs/Prefs.h"
#include "player/CameraFocusManager.h"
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

void CashArea_Tutorial::OnTutorialTargeted() {
    if (CameraFocus)
        if (CameraFocusManager* focus = CameraFocusManager::Instance.Get()) focus->SetTemporaryFocus(transform());
    // Read from the store: the area may not have started yet (it was hidden before its turn).
    const int owed = Prefs::GetInt(Key(), CashAmount);
    if (owed <= 0) {
        // Paid before its turn: the step is over as soon as it begins.
        OnTutorialStart.Raise();
        OnTutorialComplete.Raise();
        return;
    }
    NeededCash = std::min(OverrideCashTutorial ? OverrideAmount : CashAmount, owed);
    UIManager* wallet = UIManager::Instance.Get();
    if (wallet && wallet->HasCash(NeededCash)) {
        Begin();
        return;
    }
    if (!listening_) {
        UIManager::OnCashUpdate.Add(this, &CashArea_Tutorial::CheckCash);
        listening_ = true;
    }
}

void CashArea_Tutorial::CheckCash() {
    UIManager* wallet = UIManager::Instance.Get();
    if (!wallet || !wallet->HasCash(NeededCash)) return;
    UIManager::OnCashUpdate.Remove(this, &CashArea_Tutorial::CheckCash);
    listening_ = false;
    Begin();
}

void CashArea_Tutorial::Begin() {
    gameObject()->SetActive(true);
    OnTutorialStart.Raise();
}

void CashArea_Tutorial::Finished() {
    const bool wasOpen = !Closed;
    CashArea::Finished();
    if (wasOpen) OnTutorialComplete.Raise();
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
