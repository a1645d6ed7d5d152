#pragma once
// The HUD root and the player's wallet. Money is added only when a cash icon lands on the
// counter (CollectCash launches it) and leaves at once when spent; every change updates
// the counter, bumps it and raises OnCashUpdate. The wallet is saved with the permanent
// save, together with the money still flying to the counter, so quitting mid-collection
// loses nothing.
//
//   {"type": "UIManager", "Cash_UI": {"template": "Cash_UI"}, "CashCollectPoint": {"ref": "cash_icon"},
//    "Coin_txt": {"ref": "cash_text"}, "CashCollect_anim": {"ref": "cash_counter"},
//    "StartMenu": {"ref": "start_menu"}, "GameMenu": {"ref": "game_menu"}}
//
// The start screen's button binds "DeactiveStart". On a keyboard a steering key or Return
// closes the start screen too (the steering key then steers at once, as the tap that closes
// it starts a drag), and Escape closes the open worker shop. The C key adds 100 (a
// development shortcut).
//
// It also links the worker shop: it sets up the worker station (Station) when it is
// created and the shop's buttons (workerPanel) 0.05 s after it starts, by which time every
// object of the scene has restored itself. The shop's close control binds "OpenWorkerMenu"
// with false.
#include <cstdint>
#include <string>

#include "platform/core/Behaviour.h"
#include "platform/core/Event.h"

class Camera;
class ClipPlayer;
class Collectible_UI;
class ShopPanel;
class Text;
class WorkerStation;

class UIManager : public Behaviour {
    COFFEE_COMPONENT(UIManager, Behaviour)

    /// The HUD of the scene, set when it is created.
    static inline Ref<UIManager> Instance;

    Ref<Collectible_UI> Cash_UI;       ///< template of the icon that flies to the counter
    Ref<Transform> CashCollectPoint;   ///< where icons land (its local position under this node)
    Ref<Text> Coin_txt;                ///< shows the wallet
    Ref<ClipPlayer> CashCollect_anim;  ///< its default clip plays on every change of the wallet
    Event<bool> OnOpenPanel;           ///< true when the worker shop opens, false when it closes
    Ref<GameObject> StartMenu;         ///< the start screen, shown until play begins
    Ref<GameObject> GameMenu;          ///< the in-play HUD, hidden until DeactiveStart
    /// Raised after every change of the wallet.
    static inline Event<> OnCashUpdate;
    Ref<Camera> Cam;                   ///< the main camera, taken when created
    Rect Canvasrect;                   ///< canvas units: this HUD's rectangle, taken when it starts
    int32_t CoinAmount = 0;            ///< the wallet
    /// Money on its way to the wallet and saved with it: icons launched by CollectCash that
    /// have not landed yet, and money promised through AddCashInFlight.
    int64_t CashInFlight = 0;
    static inline const std::string CashKey = "PlayerCashAmount";
    // The run's money ledger, beside the wallet and never saved (each run starts it afresh
    // from the restored wallet). Money comes into being only as the start pile is laid out,
    // as payers throw notes, as tips are thrown and through AddCash; it leaves only through
    // SpendCash. So at any frame the wallet, the money flying to it, the piles and the tips
    // not yet picked up add up to MoneyAtStart + MoneyMade - MoneySpent.
    static inline int64_t MoneyAtStart = 0;  ///< the wallet as restored when this HUD was created
    static inline int64_t MoneyMade = 0;     ///< money created since
    static inline int64_t MoneySpent = 0;    ///< money the wallet paid out since
    // Counts `amount` as created (a payer's note, a tip, the start pile).
    static void Made(int64_t amount) { MoneyMade += amount; }
    Ref<ShopPanel> workerPanel;        ///< the worker shop; optional, with Station
    Ref<WorkerStation> Station;        ///< where the shop opens; optional, with workerPanel
    bool ShopOpen = false;             ///< between OnOpenPanel(true) and OnOpenPanel(false)

    int CashAmount() const { return CoinAmount; }

    // Adds `amount` (any sign) from outside the shop's money path (counted as made),
    // saturating at the 32-bit range, with a 7 ms pulse.
    void AddCash(int amount);
    // Takes `amount` out when the wallet holds at least that much; false changes nothing.
    bool SpendCash(int amount);
    bool HasCash(int amount) const { return CoinAmount >= amount; }
    // Sends `value` from the screen point over `worldPosition` to the counter; it is added
    // when the icon lands.
    void CollectCash(Vec3 worldPosition, int value);
    // The start screen's button: play begins, and the tap that closed the screen starts a
    // stick drag at once.
    void DeactiveStart();
    // Writes the wallet, money in flight included.
    void SaveData();
    // Counts `amount` (any sign) as on its way to the wallet without an icon of its own yet:
    // the start cash left on its pile once its collection began. The promiser takes it back
    // as each part is handed to CollectCash.
    void AddCashInFlight(int64_t amount) { CashInFlight += amount; }
    // Sets up the shop's buttons (the delayed call "LateStart").
    void LateStart();
    // Tells the HUD's listeners, then slides the shop in (true) or out (false).
    void OpenWorkerMenu(bool open);

    void Awake() override;
    void Start() override;
    void Update() override;

private:
    // Arrival of an icon launched by CollectCash.
    void ReceiveCash(int amount);
    // Money already counted by the ledger lands in the wallet.
    void Credit(int amount);
    // The start screen goes, the in-play HUD comes.
    void ShowGame();
    void PanelOpened(bool open) { ShopOpen = open; }
    void Changed();
};
