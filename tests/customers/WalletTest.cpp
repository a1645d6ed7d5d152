// The wallet: adding, spending, the change event, the pulse and the counter, the stored
// value (money still flying to the counter included), the start screen and the C key.
#include <climits>

#include "player/InputManager.h"
#include "platform/input/ScriptedInput.h"
#include "platform/prefs/Prefs.h"
#include "customers/WalletFixture.h"

REGISTER_COMPONENT(PlayCounter)
void PlayCounter::Reflect(TypeBuilder<PlayCounter>& t) { t.Method("Played", &PlayCounter::Played); }

namespace {
struct Subscriber : public Behaviour {
    COFFEE_COMPONENT(Subscriber, Behaviour)
    int updates = 0;
    int seenCash = 0;
    void OnCash() {
        ++updates;
        seenCash = UIManager::Instance->CoinAmount;
    }
};
}  // namespace
REGISTER_COMPONENT(Subscriber)
void Subscriber::Reflect(TypeBuilder<Subscriber>&) {}

namespace {
Subscriber* Subscribe() {
    auto* s = GameObject::Create("Listener")->AddComponent<Subscriber>();
    UIManager::OnCashUpdate.Add(s, &Subscriber::OnCash);
    return s;
}
}  // namespace

TEST_F(WalletTest, StartReadsTheStoredWalletShowsItAndHidesTheGameMenu) {
    Prefs::SetInt("PlayerCashAmount", 345);
    MakeHud();
    EXPECT_EQ(UIManager::Instance.Get(), hud);
    EXPECT_EQ(hud->CoinAmount, 345);
    EXPECT_EQ(hud->CashAmount(), 345);
    EXPECT_EQ(coinText->text, "345");
    EXPECT_FALSE(gameMenu->ActiveSelf());
    EXPECT_TRUE(startMenu->ActiveSelf());
    EXPECT_EQ(hud->Canvasrect.width, 1080);
    EXPECT_EQ(hud->Canvasrect.height, 1920);
    EXPECT_EQ(hud->Cam.Get(), camera);
}

TEST_F(WalletTest, SpendingTakesExactlyWhatThereIsAndRefusesMoreWithoutATrace) {
    MakeHud();
    hud->AddCash(50);
    Subscriber* s = Subscribe();
    Frames(3);
    const int playsBefore = counterPlays->plays;
    const int pulsesBefore = Pulses();

    EXPECT_FALSE(hud->HasCash(51));
    EXPECT_FALSE(hud->SpendCash(51));
    Frames(1);
    EXPECT_EQ(hud->CoinAmount, 50);
    EXPECT_EQ(coinText->text, "50");
    EXPECT_EQ(s->updates, 0);
    EXPECT_EQ(counterPlays->plays, playsBefore);

    EXPECT_TRUE(hud->HasCash(50));
    EXPECT_TRUE(hud->SpendCash(50));
    Frames(1);
    EXPECT_EQ(hud->CoinAmount, 0);
    EXPECT_EQ(coinText->text, "0");
    EXPECT_EQ(s->updates, 1);
    EXPECT_EQ(s->seenCash, 0);  // raised after the change
    EXPECT_EQ(counterPlays->plays, playsBefore + 1);
    EXPECT_EQ(Pulses(), pulsesBefore);  // spending does not buzz

    // Nothing refuses zero: it succeeds and bumps the counter.
    EXPECT_TRUE(hud->SpendCash(0));
    EXPECT_EQ(s->updates, 2);
    EXPECT_FALSE(hud->SpendCash(1));
}

TEST_F(WalletTest, EveryAddRaisesOneUpdatePulsesOnceAndBumpsTheCounter) {
    MakeHud();
    Subscriber* s = Subscribe();
    const int playsBefore = counterPlays->plays;
    for (int i = 1; i <= 3; ++i) {
        hud->AddCash(5);
        Frames(1);  // the counter's clip event fires as it plays
        EXPECT_EQ(s->updates, i);
        EXPECT_EQ(Pulses(), i);
        EXPECT_EQ(counterPlays->plays, playsBefore + i);
    }
    EXPECT_EQ(coinText->text, "15");
    EXPECT_EQ(AndroidDevice::VibratorCalls().back().Text(), "vibrate(VibrationEffect{timings [7], amplitudes [-1], repeat -1})");
}

TEST_F(WalletTest, AddingSaturatesAtTheEndsOfThe32BitRange) {
    MakeHud();
    struct Case {
        int start;
        int add;
        int expected;
    } cases[] = {
        {INT_MAX - 10, 100, INT_MAX},
        {INT_MAX, INT_MAX, INT_MAX},
        {INT_MAX - 10, 10, INT_MAX},
        {100, -30, 70},
        {INT_MIN + 5, -100, INT_MIN},
        {-20, 50, 30},
    };
    for (const Case& c : cases) {
        hud->CoinAmount = c.start;
        hud->AddCash(c.add);
        EXPECT_EQ(hud->CoinAmount, c.expected) << c.start << " + " << c.add;
        EXPECT_EQ(coinText->text, std::to_string(c.expected));
    }
    // Spending a negative amount adds, and saturates the same way.
    hud->CoinAmount = INT_MAX - 1;
    EXPECT_TRUE(hud->SpendCash(-5));
    EXPECT_EQ(hud->CoinAmount, INT_MAX);
}

TEST_F(WalletTest, ThePermanentSaveWritesTheWalletOnFocusLossAndQuit) {
    GameObject* boot = GameObject::Create("Boot");
    boot->AddComponent<LevelLoad>();
    MakeHud();
    hud->AddCash(120);
    World::BroadcastFocus(false);
    EXPECT_EQ(Prefs::GetInt("PlayerCashAmount", -1), 120);
    ASSERT_TRUE(hud->SpendCash(20));
    World::BroadcastFocus(true);  // regaining focus writes nothing
    EXPECT_EQ(Prefs::GetInt("PlayerCashAmount", -1), 120);
    World::BroadcastQuit();
    EXPECT_EQ(Prefs::GetInt("PlayerCashAmount", -1), 100);
}

TEST_F(WalletTest, MoneyStillFlyingToTheCounterIsSavedWithTheWalletAndCountedOnce) {
    MakeHud();
    hud->AddCash(10);
    hud->CollectCash({0, 0, 10}, 5);
    hud->CollectCash({0, 0, 10}, 7);
    Frames(5);
    EXPECT_EQ(hud->CoinAmount, 10);
    LevelLoad::OnPermanantSaveData.Raise();
    EXPECT_EQ(Prefs::GetInt("PlayerCashAmount", -1), 22);

    Frames(30);  // both icons land
    EXPECT_EQ(hud->CoinAmount, 22);
    EXPECT_EQ(hud->CashInFlight, 0);
    LevelLoad::OnPermanantSaveData.Raise();
    EXPECT_EQ(Prefs::GetInt("PlayerCashAmount", -1), 22);

}

TEST_F(WalletTest, TheSavedWalletSaturatesWithMoneyInFlight) {
    MakeHud();
    hud->CoinAmount = INT_MAX - 3;
    hud->CollectCash({0, 0, 10}, 50);
    hud->SaveData();
    EXPECT_EQ(Prefs::GetInt("PlayerCashAmount", -1), INT_MAX);
}

TEST_F(WalletTest, TheCKeyAddsAHundredOncePerPress) {
    auto script = std::make_shared<ScriptedInput>();
    Input::SetBackend(script);
    MakeHud();
    // Input reads its backend at the start of each frame, as the engine's input hook does.
    auto frames = [](int n) {
        for (int i = 0; i < n; ++i) {
            Input::BeginFrame();
            Frames(1);
        }
    };
    script->KeyDown(Key::C);
    script->KeyUp(Key::C, 10);  // held for ten frames: still one press
    frames(12);
    EXPECT_EQ(hud->CoinAmount, 100);
    script->KeyPress(Key::C);
    script->KeyPress(Key::X, 3);
    frames(6);
    EXPECT_EQ(hud->CoinAmount, 200);
}

TEST_F(WalletTest, CollectCashLaunchesAnIconFromTheNotesScreenPointToTheCounter) {
    MakeHud();
    // A point straight ahead of the camera is over the centre of the HUD.
    hud->CollectCash({0, 0, 10}, 9);
    auto icons = World::FindObjectsOfType<Collectible_UI>();
    ASSERT_EQ(icons.size(), 1u);
    Collectible_UI* icon = icons[0];
    EXPECT_EQ(icon->transform()->Parent(), hud->transform());
    EXPECT_NEAR(icon->StartPos.x, 0, 1e-3f);
    EXPECT_NEAR(icon->StartPos.y, 0, 1e-3f);
    EXPECT_NEAR(icon->StartPos.z, 10, 1e-3f);
    EXPECT_EQ(icon->EndPos, CollectPointFromCentre());
    EXPECT_EQ(icon->Amount, 9);
    EXPECT_FLOAT_EQ(icon->_MoveTime, kIconTime);

    // Up and right of the view's centre lands up and right on the HUD, in canvas units.
    const Vec3 upRight = camera->ViewportToWorldPoint({0.75f, 0.9f, 8});
    hud->CollectCash(upRight, 1);
    icons = World::FindObjectsOfType<Collectible_UI>();
    ASSERT_EQ(icons.size(), 2u);
    Collectible_UI* second = icons[0] == icon ? icons[1] : icons[0];
    EXPECT_NEAR(second->StartPos.x, 0.25f * 1080, 0.01f);
    EXPECT_NEAR(second->StartPos.y, 0.4f * 1920, 0.01f);
    EXPECT_NEAR(second->StartPos.z, 8, 1e-3f);

    Frames(29);
    EXPECT_EQ(hud->CoinAmount, 0);
    Frames(1);
    EXPECT_EQ(hud->CoinAmount, 10);
}

TEST_F(WalletTest, WithoutAnIconTemplateCollectedMoneyStillArrives) {
    MakeHud();
    hud->Cash_UI = nullptr;
    hud->CollectCash({0, 0, 10}, 4);
    EXPECT_EQ(hud->CoinAmount, 4);
    EXPECT_TRUE(log.Contains("no Cash_UI"));
}

TEST_F(WalletTest, DeactiveStartShowsThePlayHudAndHandsTheTapToTheStick) {
    GameObject* inputGo = GameObject::Create("Input");
    auto* input = inputGo->AddComponent<InputManager>();
    MakeHud();
    ASSERT_EQ(InputManager::Instance.Get(), input);
    ASSERT_FALSE(input->Touched);
    hud->DeactiveStart();
    EXPECT_FALSE(startMenu->ActiveSelf());
    EXPECT_TRUE(gameMenu->ActiveSelf());
    EXPECT_TRUE(input->ForceTouch);
    EXPECT_TRUE(input->Touched);

    // Bound by name, as the start screen's button calls it.
    startMenu->SetActive(true);
    EXPECT_TRUE(hud->CallMethod("DeactiveStart"));
    EXPECT_FALSE(startMenu->ActiveSelf());
}

TEST_F(WalletTest, TheLedgerCountsMoneyMadeOnceAndSpentOnceWhateverWayItReachesTheWallet) {
    Prefs::SetInt("PlayerCashAmount", 40);
    UIManager::MoneyMade = UIManager::MoneySpent = 99;  // left over from an earlier run
    MakeHud();
    EXPECT_EQ(UIManager::MoneyAtStart, 40);
    EXPECT_EQ(UIManager::MoneyMade, 0);
    EXPECT_EQ(UIManager::MoneySpent, 0);

    hud->AddCash(25);  // from outside the shop: made
    UIManager::Made(30);  // a payer's note, which then flies in as an icon
    hud->CollectCash({0, 0, 5}, 30);
    EXPECT_EQ(hud->CashInFlight, 30);
    Frames(40);  // the icon lands: no new money
    EXPECT_EQ(hud->CashInFlight, 0);
    EXPECT_EQ(hud->CoinAmount, 95);
    EXPECT_EQ(UIManager::MoneyMade, 55);

    EXPECT_FALSE(hud->SpendCash(500));  // refused: nothing spent
    EXPECT_TRUE(hud->SpendCash(20));
    EXPECT_EQ(UIManager::MoneySpent, 20);
    EXPECT_EQ(hud->CoinAmount, UIManager::MoneyAtStart + UIManager::MoneyMade - UIManager::MoneySpent);
}
