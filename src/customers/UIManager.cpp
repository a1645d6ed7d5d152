/*
 * Keeps the wallet and moves money into it, and switches between the start screen, the in-play HUD
 * and the worker shop. Collected cash goes from CollectCash into CashInFlight, rides an icon, and
 * comes back through ReceiveCash to Credit. Credit and SpendCash change CoinAmount and finish in
 * Changed, which refreshes the label and tells listeners. SaveData stores the wallet plus the
 * money in flight, and Awake reads that sum back before Start shows it.
 */
#include "customers/UIManager.h"

#include <algorithm>
#include <limits>

#include "customers/Collectible_UI.h"
#include "frame/LevelLoad.h"
#include "platform/anim/ClipPlayer.h"
#include "platform/core/Log.h"
#include "platform/data/Reflection.h"
#include "platform/input/Input.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "player/InputManager.h"
#include "ui/Vibration.h"
#include "workers/ShopPanel.h"
#include "workers/WorkerStation.h"

namespace {
// Development shortcut: what the C key adds.
constexpr int kCheatCash = 100;
// Milliseconds of the pulse on every banknote that reaches the wallet.
constexpr int kCashPulseMs = 7;
// Seconds after it starts that the shop is set up: the objects it re-applies levels to have
// started by then.
constexpr float kShopSetUpDelay = 0.05f;

// Callers add in 64 bits first and narrow here, so a full wallet stops at the limit instead of
// wrapping: 2147483600 + 100 becomes 2147483647.
int32_t Saturate(int64_t v) {
    return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}
}  // namespace

REGISTER_COMPONENT(UIManager)
void UIManager::Reflect(TypeBuilder<UIManager>& t) {
    t.Field("Cash_UI", &UIManager::Cash_UI)
        .Field("CashCollectPoint", &UIManager::CashCollectPoint)
        .Field("Coin_txt", &UIManager::Coin_txt)
        .Field("CashCollect_anim", &UIManager::CashCollect_anim)
        .Field("StartMenu", &UIManager::StartMenu)
        .Field("GameMenu", &UIManager::GameMenu)
        .Field("workerPanel", &UIManager::workerPanel)
        .Field("Station", &UIManager::Station);
    // These names are the strings that delayed calls and level data use. Start's Invoke of
    // "LateStart" depends on the entry here.
    t.Method("DeactiveStart", &UIManager::DeactiveStart)
        .Method("SaveData", &UIManager::SaveData)
        .Method("AddCash", &UIManager::AddCash)
        .Method("LateStart", &UIManager::LateStart)
        .Method("OpenWorkerMenu", &UIManager::OpenWorkerMenu);
    t.Validate([](UIManager& m, ReadContext& ctx) {
        const std::string who = "'" + m.Name() + "' (UIManager): ";
        if (!m.Cash_UI) ctx.Problem(who + "needs Cash_UI, the icon template that carries collected cash to the counter");
        if (!m.CashCollectPoint) ctx.Problem(who + "needs CashCollectPoint, where cash icons land");
        if (!m.Coin_txt) ctx.Problem(who + "needs Coin_txt, the label that shows the wallet");
        // Passes when both are set or both are missing; one without the other is reported.
        if (bool(m.workerPanel) != bool(m.Station))
            ctx.Problem(who + "workerPanel and Station go together: the station opens the shop, the shop hires at the station");
    });
}

void UIManager::Awake() {
    Instance = this;
    Cam = Camera::Main();
    // Read before anyone starts, so whoever shows the wallet at its start sees the saved amount.
    CoinAmount = Prefs::GetInt(CashKey, 0);
    MoneyAtStart = CoinAmount;
    // The ledger is static and outlives this object, so it is restarted here together with the
    // wallet it is measured against.
    MoneyMade = MoneySpent = 0;
    if (WorkerStation* station = Station.Get()) station->Initate();
}

void UIManager::Start() {
    if (Coin_txt) Coin_txt->text = std::to_string(CoinAmount);
    LevelLoad::OnPermanantSaveData.Add(this, &UIManager::SaveData);
    // Whoever opens the shop (the station, OpenWorkerMenu) says so on this event.
    OnOpenPanel.Add(this, &UIManager::PanelOpened);
    if (GameMenu) GameMenu->SetActive(false);
    // Canvasrect is centred on the origin when it comes from a canvas or the screen: a size of
    // 1080 by 1920 gives x = -540 and y = -960. Without a Canvas the node's own rectangle is used,
    // and the screen size is the last resort.
    if (GetComponent<Canvas>()) {
        Vec2 size = GetComponent<Canvas>()->Size();
        Canvasrect = {-size.x * 0.5f, -size.y * 0.5f, size.x, size.y};
    } else if (auto* rt = GetComponent<RectTransform>()) {
        Canvasrect = rt->rect();
    } else {
        Vec2 size = Canvas::ScreenSize();
        Canvasrect = {-size.x * 0.5f, -size.y * 0.5f, size.x, size.y};
    }
    Invoke("LateStart", kShopSetUpDelay);
}

void UIManager::LateStart() {
    if (ShopPanel* shop = workerPanel.Get()) shop->InitShop();
}

void UIManager::OpenWorkerMenu(bool open) {
    // Raised first, so PanelOpened has already updated ShopOpen when the panel begins to move.
    OnOpenPanel.Raise(open);
    if (ShopPanel* shop = workerPanel.Get()) shop->Open(open);
}

void UIManager::Update() {
    if (Input::GetKeyDown(Key::C)) AddCash(kCheatCash);
    if (StartMenu && StartMenu->ActiveSelf() &&
        (InputManager::SteeringKeyPressed() || Input::GetKeyDown(Key::Return)))
        ShowGame();  // no finger to force down: the key that steers is the stick already
    if (ShopOpen && Input::GetKeyDown(Key::Escape)) OpenWorkerMenu(false);
}

// Made belongs here and not in Credit, because money that arrives by icon was counted when it was
// created, as Tip::Create does. Counting it again on landing would unbalance the ledger.
void UIManager::AddCash(int amount) {
    Made(amount);
    Credit(amount);
}

void UIManager::Credit(int amount) {
    Vibration::CreateOneShot(kCashPulseMs);
    CoinAmount = Saturate(int64_t(CoinAmount) + amount);
    Changed();
}

bool UIManager::SpendCash(int amount) {
    // The exact amount is enough: a wallet of 50 can pay 50 and ends at 0, while a price of 51
    // returns false before the wallet, ledger or listeners are touched.
    if (CoinAmount < amount) return false;
    CoinAmount = Saturate(int64_t(CoinAmount) - amount);
    MoneySpent += amount;
    Changed();
    return true;
}

// Runs after CoinAmount is final, so listeners of OnCashUpdate read the new amount.
void UIManager::Changed() {
    if (Coin_txt) Coin_txt->text = std::to_string(CoinAmount);
    if (CashCollect_anim) CashCollect_anim->Play();
    if (!OnCashUpdate.Empty()) OnCashUpdate.Raise();
}

void UIManager::CollectCash(Vec3 worldPosition, int value) {
    if (!Cash_UI) {
        // Without an icon the money still has to arrive.
        Log::Error("'" + gameObject()->Path() + "' (UIManager): no Cash_UI icon template; " +
                   std::to_string(value) + " is added without a flight");
        Credit(value);
        return;
    }
    // The camera taken in Awake may have been missing or be gone by now, so it is looked up again
    // before giving up on it.
    if (!Cam) Cam = Camera::Main();
    Vec3 start;
    if (Cam) {
        Vec3 v = Cam->WorldToViewportPoint(worldPosition);
        const float w = Canvasrect.width, h = Canvasrect.height;
        // Viewport coordinates run from 0 to 1 from the lower left corner, while the canvas has
        // its origin at the centre. With w = 1000, v.x = 0.75 gives 750 - 500 = 250, right of the
        // centre.
        start = {v.x * w - w * 0.5f, v.y * h - h * 0.5f, v.z};
    } else {
        Log::Error("'" + gameObject()->Path() + "' (UIManager): no main camera; cash flies from the screen centre");
    }
    const Vec3 end = Collectible_UI::LocalPositionOf(CashCollectPoint.Get());
    // Counted before the launch, so ReceiveCash has a matching amount to take off whenever it is
    // called.
    CashInFlight += value;
    if (!Cash_UI->Create(transform(), start, end, value, Delegate<int>(this, &UIManager::ReceiveCash), 0)) {
        // No icon was made, so no landing will follow: the flight is undone and the money is paid
        // in directly.
        CashInFlight -= value;
        Credit(value);
    }
}

void UIManager::ReceiveCash(int amount) {
    // The amount moves from one counter to the other, which leaves the sum that SaveData writes
    // unchanged unless the wallet saturates.
    CashInFlight -= amount;
    Credit(amount);
}

void UIManager::DeactiveStart() {
    ShowGame();
    if (InputManager* input = InputManager::Instance.Get()) input->ForceTouchDown();
}

void UIManager::ShowGame() {
    if (StartMenu) StartMenu->SetActive(false);
    if (GameMenu) GameMenu->SetActive(true);
}

// A wallet of 120 with 30 still flying is stored as 150. The flight itself is not restored; the
// next Awake simply starts with 150.
void UIManager::SaveData() { Prefs::SetInt(CashKey, Saturate(int64_t(CoinAmount) + CashInFlight)); }
