#pragma once
// The automatic player behind --autoplay: it plays through the scripted pointer, exactly as
// a finger would. A tap closes the start screen; then it keeps choosing the most useful
// thing to do, drags the floating stick along a planned walk to it and lifts the finger
// where standing still matters (areas and intakes only take from a player who stands still).
// It reads the game's state to choose; it never changes it. It does nothing in a normal run.
//
// What it does, most urgent first:
//   0. while the tutorial shows its pointer, go where it points and do what that step asks
//      (stand in the area, by the tree, at the station until the shop opens, then close it);
//   1. walk into a cash pile that holds notes (the start cash, the customers' piles) and pick
//      up a tip lying on the floor;
//   2. pay a cash area it can afford in full; stand at the worker station to open the shop
//      when it can pay a hire or an upgrade there and still keep the price of the next area,
//      tap what it can pay and close the shop;
//   3. bring the cups it carries to the drive-through's shelf while a car waits at the window,
//      else to a seated customer waiting for them;
//   4. pay beans into a machine's upgrade area once that machine's intake is half full, and
//      every few loads anyway;
//   5. unload beans into a machine's intake, or cups onto the drive-through's shelf;
//   6. pick up beans lying about (starter beans, the roaster's output) it has room for;
//   7. take cups off the coffee machine while somebody wants them (cups fill the hands and
//      keep the stick away from the trees);
//   8. swing at a tree that has beans, while the back has room and the hands are free;
//   9. otherwise wander near the start.
#include <memory>
#include <vector>

#include "items/ItemType.h"
#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"
#include "platform/core/Routine.h"

class CashArea;
class CashStack;
class Customer_Person;
class Tip;
class ShopButton;
class TutorialManager;
class Button;
class Container;
class Factory;
class Item;
class PlayerController;
class ScriptedInput;
class Tree;
class UpgradeArea;
class BuildArea;
class SpendArea;

class AutoPlayer : public Behaviour {
    COFFEE_COMPONENT(AutoPlayer, Behaviour)

    float StickRadius = 90.0f;     ///< pixels the finger moves from where it went down
    float WanderRadius = 6.0f;     ///< metres around the start when nothing is worth doing
    Vec2 WalkSeconds{1.0f, 2.5f};  ///< how long one wander lasts (min, max)
    float PauseSeconds = 0.4f;     ///< standing still between two goals
    float GiveUpSeconds = 12.0f;   ///< a walk that takes longer is abandoned and planned anew
    float StandSeconds = 8.0f;     ///< longest stand in one area before looking again

    void Start() override;

    /// What the bot wants to do now; the end-to-end tests read it to follow the play.
    enum class Intent { None, Tutorial, CollectPile, Tip, Pay, Shop, Serve, Deliver, Upgrade, Pick, Shake, Wander };
    struct Goal {
        Intent intent = Intent::None;
        Vec3 point;          ///< where to go, world metres
        float reach = 0.4f;  ///< metres: close enough
        bool stand = false;  ///< lift the finger there and wait while it is worth it
        Ref<Component> what; ///< the pile, area, intake, item or tree it is about
    };
    Goal Choose();
    const Goal& Current() const { return goal_; }

private:
    Routine Play();
    // Drags along the planned walk to `target`; walkArrived_ says whether it got there.
    Routine WalkTo(Vec3 target, float reach);
    Routine Stand();
    // Out of an area that stopped taking from the player, so walking in again engages it.
    Routine StepAway();
    // Items the player holds, of every kind.
    int Carried() const;
    bool StillWorthStanding() const;
    // The stick direction that runs the player toward `world`.
    Vec2 StickDirectionTo(Vec3 world) const;
    // Where the finger goes for a stick direction.
    Vec2 FingerFor(Vec2 direction) const;

    bool FindPile(Goal& g);
    bool FindPayment(Goal& g);
    bool FindDelivery(Goal& g);
    bool FindUpgrade(Goal& g);
    bool FindPickUp(Goal& g, bool cups);
    bool FindTree(Goal& g);
    bool FindCustomer(Goal& g);
    bool FindShelf(Goal& g);
    bool FindShop(Goal& g);
    // While the tutorial shows its pointer: go where it points and do what the step asks.
    bool FindTutorial(Goal& g);
    // A shop button the wallet can pay now: the first worker of each kind whenever it can,
    // anything else only while it keeps the price of the next area; or nullptr.
    ShopButton* Affordable();
    // In the open shop: taps every purchase the wallet can pay, then the close control.
    Routine Shopping();
    static Vec2 ScreenCentreOf(const Component* widget);
    bool FindTip(Goal& g);
    // Somebody takes cups now: a seated customer, the drive-through's shelf, a stalled machine.
    bool CupsWanted();
    bool CustomerWaiting();

    // The candidate nearest to the player among those `spot` accepts (it also says where
    // to go for each), or nullptr.
    template <class T, class Spot>
    T* Nearest(const std::vector<T*>& candidates, Spot spot, Vec3& where) const;
    Vec3 PlayerPosition() const;
    static Vec3 VolumeCentre(const Component& c);
    bool OutputFull(ItemType type);

    std::shared_ptr<ScriptedInput> script_;
    Vec3 home_;
    Vec2 centre_;
    Goal goal_;
    float goalStarted_ = 0;
    std::vector<Vec3> path_;
    // Kept between looks, so choosing a goal takes nothing from the heap once they have grown.
    std::vector<CashStack*> piles_;
    std::vector<CashArea*> areas_;
    std::vector<Factory*> factories_;
    std::vector<BuildArea*> builds_;
    std::vector<Container*> intakes_;
    std::vector<Item*> items_;
    std::vector<Tree*> trees_;
    static constexpr size_t kWaitingReserved = 64;  // more than the level's seats
    std::vector<Customer_Person*> waiting_;
    std::vector<Tip*> tips_;
    Ref<Button> closeButton_;
    Ref<TutorialManager> tutorial_;
    bool walkArrived_ = false;
    int loadsSinceUpgrade_ = 0;
    bool standIdle_ = false;     // nothing changed hands in the last stand  // loads unloaded into intakes since the last upgrade
};
