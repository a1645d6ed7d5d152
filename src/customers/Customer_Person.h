#pragma once
// A walking customer. It waits at the spawn point until the customer manager gives it a seat,
// walks there on the navigation mesh (with the crowd: it keeps clear of other walkers and of
// the furniture), sits down and orders through its buy area, drinks when the order is
// complete, pays onto its seat's pile and walks to the exit, where it goes back to its pool.
// A VIP is served before others, sits a little lower and throws a tip as it leaves.
//
//   {"type": "Customer_Person", ..., "MoveSpeed": 3, "RotateSpeed": 8, "Graphic": {"ref": "body"},
//    "Anim": {"ref": "anim"}, "ItemData": {"asset": "Items"}, "Renderer": {"ref": "shirt"},
//    "CoffeFillMinMax": [0, 0.5], "VIP": false, "TipPrefab": {"template": "Tip"}}
//
// Its object carries a NavAgent (the agent's stopping distance decides arrival) and the
// Animator (Anim) with the bool "IsRunning", the triggers "Seat" and "Drink" and the bool
// "Seated"; the drink clip calls "StartFill", which runs the drink display: the vertical
// "_EmissionTex" offset of Renderer's material, from CoffeFillMinMax.x to .y.
//
// A customer whose way cannot be found (to its seat or to the exit) says so once and goes
// back to its pool, handing its seat back: it never stands about for ever.
//
// The pool wakes each new copy for a moment where the template stands before putting it
// away, and its agent joins the navigation mesh there: leave the template's position on the
// walkable floor (the origin of the shop is).
#include "customers/Customer.h"
#include "items/Item.h"
#include "platform/core/Routine.h"

class Animator;
class ItemTypeData;
class MeshRenderer;
class NavAgent;
class Tip;

class Customer_Person : public Customer {
    COFFEE_COMPONENT(Customer_Person, Customer)

    float MoveSpeed = 0;             ///< metres per second, given to the agent when created
    float RotateSpeed = 0;           ///< per second: the share of the way to DesiredRot turned each second
    Ref<Transform> Graphic;          ///< the visible body; raised by YOffset while seated
    Ref<Animator> Anim;              ///< "IsRunning", "Seat", "Drink", "Seated"
    Ref<ItemTypeData> ItemData;      ///< makes the drink held while drinking
    Ref<MeshRenderer> Renderer;      ///< its material's "_EmissionTex" offset shows the drink
    Vec2 CoffeFillMinMax;            ///< vertical offset at the start (x) and the end (y) of drinking
    bool VIP = false;                ///< served first, sits lower, tips
    Ref<Tip> TipPrefab;              ///< the tip a VIP throws; needed when VIP
    Ref<NavAgent> Agent;             ///< found when created; its turning is off (the body turns here)
    Ref<CustomerPoint> CurrentSeat;  ///< the seat given; empty once paid
    bool GoingToSeat = false;        ///< walking to the seat (true) or to the exit (false)
    Ref<Item> CurrentItem;           ///< the drink held while drinking
    Event<> OnCustomerServiced;      ///< the last item of the order has arrived
    Quat DesiredRot;                 ///< the facing the body turns toward
    Wait::EndOfFrame FrameWait;      ///< made when initiated
    float YOffset = 0.34f;           ///< metres the body sits above the seat: 0.34, a VIP 0.18; set when created

    void Awake() override;
    void ObjectInitiated() override;
    void Update() override;

    void StartMove() override;
    void GoToPoint(CustomerPoint* seat, CashStack* pile) override;
    // Arrived at the seat: turns to it, orders and waits to be served. The tutorial's
    // customer adds its step here.
    virtual void Seat();
    void ActivateBuyArea() override;
    // One item of the order arrived: the table's panel counts it.
    void GotItem(ItemType type);
    void GotLastItem(ItemType type) override;
    // Paid: hands the seat back and walks to the exit.
    void Finished() override;
    void SpawnTip();
    // Runs the drink display (called by the drink clip).
    void StartFill();
    // Completes the order as if the buy area had been filled (the table's panel forgets it).
    void AutoFinish();
    // Straight back to the pool, from wherever it is in its visit: a seat it holds is handed
    // back once, it leaves the waiting lists, what it still owes leaves its table's panel.
    void Recycle();

    // Walking, with arrival watched.
    bool Walking() const { return IsMoving; }

protected:
    bool IsMoving = false;  ///< the agent walks and arrival is watched

private:
    Routine Fill();
    // Sends the agent to `target`; a way that cannot be found sends the customer back.
    bool Head(Vec3 target);
    // Gives up on a way that cannot be found, saying so once.
    void Lost(const std::string& why);
    // The drink goes back to its pool if it is still the one made here, then is forgotten.
    void PutDrinkAway();
    // Takes what the order still wants off the table's panel.
    void ForgetOwed();
    Transform* DrinkPoint() const;
    void SetDrinkDisplay(float v);

    uint32_t drinkReturns_ = 0;  // CurrentItem's return count when it was made
    RoutineHandle fill_;
};
