/*
 * Runs a customer's visit from two flags: IsMoving says that arrival is watched, GoingToSeat says
 * which walk it is. GoToPoint starts the first walk and Update polls the agent, calling Seat on
 * arrival, which places the order and joins the waiting queue. GotLastItem starts the drinking,
 * Finished starts the walk out, and Update ends that one with Recycle. A way that cannot be found
 * also ends in Recycle, through Lost, so Recycle has to work from either walk. The table's counts
 * follow the order: added when seated, lowered per item, and the rest taken back if the visit is
 * cut short.
 */
#include "customers/Customer_Person.h"

#include <algorithm>

#include "customers/CustomerManager.h"
#include "customers/CashStack.h"
#include "customers/CustomerPoint.h"
#include "customers/Table.h"
#include "customers/Tip.h"
#include "items/ItemTypeData.h"
#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorController.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/data/Reflection.h"
#include "platform/nav/NavAgent.h"
#include "platform/render/MeshRenderer.h"
#include "spending/SpendChecks.h"
#include "spending/UpgradeArea.h"

namespace {
constexpr float kSeatHeight = 0.34f;     // metres the body sits above the seat
constexpr float kVipSeatHeight = 0.18f;  // a VIP's armchair is lower
constexpr int kVipTip = 50;              // money in a VIP's tip
// Metres from the exit at which a leaving customer is gone. Several leave through the same
// point and the crowd keeps them an arm's length apart, so only one could ever get within
// its stopping distance; the others would stand at the door for good.
constexpr float kExitReach = 1.5f;
constexpr float kTipDelayMin = 0.5f;     // seconds after paying before the tip is thrown
constexpr float kTipDelayMax = 2.0f;
constexpr float kFillEndEarly = 0.3f;  // the drink display ends this long before the first note
// The buy area's serving turn: a worker asks to unload once a second.
constexpr float kServingTurn = 1.0f;
const char* const kDrinkDisplay = "_EmissionTex";

// Looks through the clips of all layers and states for an event that names the method; a state
// without a clip is passed over.
bool CallsStartFill(const AnimatorController& c) {
    for (const AnimatorLayer& layer : c.layers)
        for (const AnimatorState& state : layer.states)
            if (const AnimationClip* clip = state.clip.Get())
                for (const ClipEvent& e : clip->events)
                    if (e.method == "StartFill") return true;
    return false;
}

// Stops at the first missing link, because without an Animator or its controller there is nothing
// left to search. The parameters are then checked one by one, so a single read reports each
// missing name.
void CheckAnimator(const Animator* anim, const std::string& who, ReadContext& ctx) {
    if (!anim) {
        ctx.Problem(who + "needs Anim, the Animator that plays walking, sitting and drinking");
        return;
    }
    const AnimatorController* c = anim->controller.Get();
    if (!c) {
        ctx.Problem(who + "its Anim '" + anim->Name() + "' has no controller");
        return;
    }
    for (const char* name : {"IsRunning", "Seat", "Drink", "Seated"}) {
        const bool has = std::any_of(c->parameters.begin(), c->parameters.end(),
                                     [&](const AnimatorParameter& p) { return p.name == name; });
        if (!has) ctx.Problem(who + "its Anim's controller \"" + c->Name() + "\" needs the parameter \"" + name + "\"");
    }
    if (!CallsStartFill(*c))
        ctx.Problem(who + "no clip of its Anim's controller \"" + c->Name() +
                    "\" calls \"StartFill\": the drink display would never run");
}

// A row counts only if it has both the type and a Prefab, so an entry with an empty Prefab is
// reported like a missing one.
bool HasItemTemplate(const ItemTypeData& data, ItemType type) {
    return std::any_of(data.RawData.begin(), data.RawData.end(),
                       [&](const ItemData& row) { return row.Type == type && row.Prefab; });
}
}  // namespace

REGISTER_COMPONENT(Customer_Person)
void Customer_Person::Reflect(TypeBuilder<Customer_Person>& t) {
    t.Field("MoveSpeed", &Customer_Person::MoveSpeed)
        .Field("RotateSpeed", &Customer_Person::RotateSpeed)
        .Field("Graphic", &Customer_Person::Graphic)
        .Field("Anim", &Customer_Person::Anim)
        .Field("ItemData", &Customer_Person::ItemData)
        .Field("Renderer", &Customer_Person::Renderer)
        .Field("CoffeFillMinMax", &Customer_Person::CoffeFillMinMax)
        .Field("VIP", &Customer_Person::VIP)
        .Field("TipPrefab", &Customer_Person::TipPrefab);
    // These strings are how a method is reached by name: Invoke uses "SpawnTip" and the drink
    // clip's event uses "StartFill". Renaming one here means renaming it there too.
    t.Method("Seat", &Customer_Person::Seat)
        .Method("SpawnTip", &Customer_Person::SpawnTip)
        .Method("StartFill", &Customer_Person::StartFill)
        .Method("AutoFinish", &Customer_Person::AutoFinish)
        .Method("Recycle", &Customer_Person::Recycle);
    t.Validate([](Customer_Person& c, ReadContext& ctx) {
        const std::string who = spend_checks::Who(c);
        if (!c.GetComponent<NavAgent>()) ctx.Problem(who + "needs a NavAgent on its own object: it walks");
        // The drink display ends 0.3 s before the first note; with no drinking at all the
        // customer would never leave the waiting list.
        if (!(c.ConsumeDuration > kFillEndEarly))
            ctx.Problem(who + "ConsumeDuration must be above " + Customer::Number(kFillEndEarly) + " seconds, is " +
                        Customer::Number(c.ConsumeDuration));
        // The negated comparison also rejects NaN, which a plain MoveSpeed <= 0 would let through.
        if (!(c.MoveSpeed > 0)) ctx.Problem(who + "MoveSpeed must be above 0, is " + Customer::Number(c.MoveSpeed));
        if (c.RotateSpeed < 0)
            ctx.Problem(who + "RotateSpeed must be 0 or more, is " + Customer::Number(c.RotateSpeed));
        if (const UpgradeArea* area = c.BuyArea.Get(); area && !(area->DepleteRate < kServingTurn))
            ctx.Problem(who + "its BuyArea " + spend_checks::Named(area) + " DepleteRate must be below " +
                        Customer::Number(kServingTurn) + " s (a worker's serving turn), is " +
                        Customer::Number(area->DepleteRate));
        if (!c.Graphic) ctx.Problem(who + "needs Graphic, the body raised onto the seat");
        if (!c.Renderer) ctx.Problem(who + "needs Renderer, whose material shows the drink");
        CheckAnimator(c.Anim.Get(), who, ctx);
        // Only the last entry of Items is looked up: for an order of two kinds, the second one
        // needs a template. An empty order needs none.
        if (!c.ItemData)
            ctx.Problem(who + "needs ItemData, the item catalogue its drink comes from");
        else if (!c.Items.empty() && !HasItemTemplate(*c.ItemData, c.Items.back().Type))
            ctx.Problem(who + "its ItemData has no template for " + EnumName(c.Items.back().Type) +
                        ", the drink of its order");
        if (c.VIP && !c.TipPrefab) ctx.Problem(who + "is a VIP and needs TipPrefab, the tip it throws");
    });
}

// ---- set-up ------------------------------------------------------------------------------

void Customer_Person::Awake() {
    Agent = GetComponent<NavAgent>();
    if (NavAgent* agent = Agent.Get()) {
        // Update turns the body toward DesiredRot itself; an agent that also turned it would write
        // the same rotation.
        agent->updateRotation = false;
        agent->speed = MoveSpeed;
    }
    YOffset = VIP ? kVipSeatHeight : kSeatHeight;
}

void Customer_Person::ObjectInitiated() {
    CashSpawnWait = Wait::Seconds(CashSpawnRate);
    FrameWait = Wait::EndOfFrame{};
    if (VIP && BuyArea) BuyArea->ForceAsPriority();
}

void Customer_Person::StartMove() {
    // A reused copy still has the offset its last drink ended on, so the display goes back to its
    // start value here.
    SetDrinkDisplay(CoffeFillMinMax.x);
    // A customer drawn again would otherwise turn to where it faced in its last visit.
    DesiredRot = transform()->Rotation();
}

void Customer_Person::SetDrinkDisplay(float v) {
    if (MeshRenderer* r = Renderer.Get()) r->material()->SetTextureOffset(kDrinkDisplay, {0, v});
}

// ---- walking -----------------------------------------------------------------------------

void Customer_Person::GoToPoint(CustomerPoint* seat, CashStack* pile) {
    CurrentSeat = seat;
    TargetStack = pile;
    IsMoving = true;
    DesiredRot = transform()->Rotation();
    if (Animator* anim = Anim.Get()) anim->SetBool("IsRunning", true);
    // Set before anything can fail, since Lost reads it to name the way that was lost, and a
    // missing SeatPos already leads there.
    GoingToSeat = true;
    Transform* to = seat ? seat->SeatPos.Get() : nullptr;
    if (!to) {
        Lost("its seat has no SeatPos");
        return;
    }
    Head(to->Position());
}

// On false the customer has already been through Lost and Recycle, so nothing may carry on with
// the visit afterwards. Both callers make this their last step.
bool Customer_Person::Head(Vec3 target) {
    NavAgent* agent = Agent.Get();
    if (!agent) {
        Lost("it has no NavAgent");
        return false;
    }
    // Seat and Recycle leave the agent stopped, so it has to be released before each new walk.
    agent->SetStopped(false);
    if (!agent->SetDestination(target)) {
        Lost("it is not on the navigation mesh");
        return false;
    }
    return true;
}

// Recycle clears IsMoving, so Update stops looking at the path and a failed walk is logged once.
// The text is built first because Recycle also clears GoingToSeat.
void Customer_Person::Lost(const std::string& why) {
    const std::string where = GoingToSeat ? "its seat" : "the exit";
    Log::Error(Who() + ": no way to " + where + " (" + why + "); it goes back to its pool");
    Recycle();
}

void Customer_Person::Update() {
    NavAgent* agent = Agent.Get();
    // Status and distance are read only once the path has been worked out. Until then just the
    // turning at the end of the method runs.
    if (IsMoving && agent && !agent->pathPending()) {
        const NavPathStatus status = agent->pathStatus();
        if (status == NavPathStatus::Invalid || status == NavPathStatus::Partial) {
            Lost(status == NavPathStatus::Invalid ? "no path at all" : "the path ends short of it");
            return;
        }
        // On the way out the reach is at least 1.5 m: a stoppingDistance of 0.5 becomes 1.5, while
        // one of 2 stays 2. At a seat the agent's own distance decides.
        const float reach = GoingToSeat ? agent->stoppingDistance : std::max(agent->stoppingDistance, kExitReach);
        if (agent->remainingDistance() <= reach) {
            if (GoingToSeat)
                Seat();
            else
                Recycle();  // at the exit
            // After Recycle the object is switched off, and there is nothing left to turn this
            // frame.
            if (!gameObject()->ActiveSelf()) return;
        } else {
            const Vec3 v = agent->velocity();
            // The limit is on the squared speed, so it stands for 0.00001 m/s. Slower than that,
            // the velocity gives no useful direction and the last facing is kept.
            if (v.SqrMagnitude() >= 1e-10f) DesiredRot = Quat::LookRotation(v.Normalized(), Vec3::Up());
        }
    }
    const Quat now = transform()->Rotation();
    // Each frame covers a share of the turn that is left, not a fixed angle: RotateSpeed 8 and a
    // 0.02 s frame give 16 percent. The clamp keeps a long frame from overshooting: 8 times 0.25 s
    // is 2, which counts as 1 and lands on DesiredRot.
    if (!(now == DesiredRot))
        transform()->SetRotation(Quat::Lerp(now, DesiredRot, Mathf::Clamp01(RotateSpeed * Time::DeltaTime())));
}

// ---- seated ------------------------------------------------------------------------------

void Customer_Person::Seat() {
    GoingToSeat = false;
    // With this off, Update no longer tests for arrival and cannot call Seat again for the same
    // walk.
    IsMoving = false;
    if (NavAgent* agent = Agent.Get()) agent->SetStopped(true);
    CustomerPoint* seat = CurrentSeat.Get();
    // Update goes on turning while the customer is not moving, so the body swings to the seat's
    // facing over the next frames.
    if (seat && seat->SeatPos) DesiredRot = seat->SeatPos->Rotation();
    if (Transform* body = Graphic.Get()) body->SetLocalPosition({0, YOffset, 0});
    if (Animator* anim = Anim.Get()) anim->SetTrigger("Seat");
    ActivateBuyArea();
    if (CustomerManager* manager = CustomerManager::Instance.Get()) manager->AddToWaitQueue(this, false);
}

void Customer_Person::ActivateBuyArea() {
    Customer::ActivateBuyArea();
    CustomerPoint* seat = CurrentSeat.Get();
    // Adds the whole order at once. GotItem takes one off per item and ForgetOwed takes off the
    // rest, so a change to one of the three must keep the sum balanced.
    if (Table* table = seat ? seat->TargetTable.Get() : nullptr) table->AddItems(Items);
    if (UpgradeArea* area = BuyArea.Get()) {
        const Delegate<ItemType> counted(this, &Customer_Person::GotItem);
        // Registered twice, GotItem would lower the table's count by two for a single item.
        if (!area->OnItemCollect.Contains(counted)) area->OnItemCollect.Add(counted);
    }
}

void Customer_Person::GotItem(ItemType type) {
    CustomerPoint* seat = CurrentSeat.Get();
    if (Table* table = seat ? seat->TargetTable.Get() : nullptr) table->RemoveItem(type);
}

// GotLastItem hangs the drink here and PutDrinkAway checks that it still does, so both must ask
// for the same point.
Transform* Customer_Person::DrinkPoint() const {
    const UpgradeArea* area = BuyArea.Get();
    return area ? area->ResourceCollectPoint.Get() : nullptr;
}

void Customer_Person::GotLastItem(ItemType type) {
    Item* prefab = ItemData ? ItemData->GetPrefab(type) : nullptr;
    Transform* at = DrinkPoint();
    // Without a template or a place to hang it there is no drink in hand, but the steps below
    // still run and the visit goes on.
    Item* drink = prefab && at ? prefab->Create(at, Vec3::Zero()) : nullptr;
    CurrentItem = drink;
    if (drink) {
        drink->ActivateCol(false);
        // Remembers which use of the pooled item this is. If the count was 4 here and reads 5
        // later, the item has been returned in between and is no longer this customer's.
        drinkReturns_ = drink->Returns;
    }
    if (Animator* anim = Anim.Get()) {
        anim->SetTrigger("Drink");
        anim->SetBool("Seated", false);
    }
    // The order is complete, so item news is no longer wanted; ActivateBuyArea registers again on
    // the next visit.
    if (UpgradeArea* area = BuyArea.Get()) area->OnItemCollect.Remove(this, &Customer_Person::GotItem);
    if (CustomerManager* manager = CustomerManager::Instance.Get()) manager->ForceRemoveWaitQueue(this);
    OnCustomerServiced.Raise();
}

void Customer_Person::StartFill() {
    if (!gameObject()->ActiveInHierarchy()) return;
    // If the clip's event comes again during a fill, the running one is stopped first; two at once
    // would both write the offset.
    StopRoutine(fill_);
    fill_ = StartRoutine(Fill());
}

Routine Customer_Person::Fill() {
    // A ConsumeDuration of 3 gives a fill of 2.7 s. Validation asks for more than 0.3, and with d
    // at 0 or below the loop would not run, so nothing is divided by zero.
    const float d = ConsumeDuration - kFillEndEarly;
    const float from = CoffeFillMinMax.x, to = CoffeFillMinMax.y;
    for (float t = 0; t < d; t += Time::DeltaTime()) {
        // Moves in a straight line with time: from 0 to 0.5 over 2.7 s, t = 1.35 gives 0.25. The
        // loop ends once t reaches d, so the last value written lies just short of the end value.
        SetDrinkDisplay(from + (to - from) * t / d);
        co_await FrameWait;
    }
    // Forgets the finished routine, so the next StartFill has no old handle to stop.
    fill_.Clear();
}

void Customer_Person::AutoFinish() {
    // Filled without deliveries: what the table still counts for this customer goes too.
    ForgetOwed();
    Upgrade(true);
}

void Customer_Person::ForgetOwed() {
    UpgradeArea* area = BuyArea.Get();
    CustomerPoint* seat = CurrentSeat.Get();
    Table* table = seat ? seat->TargetTable.Get() : nullptr;
    // Only an active area counts as an open order. Once Recycle has switched it off, counts left
    // in it are not taken from the table a second time.
    if (table && area && area->gameObject()->ActiveSelf()) table->TakeBack(area->RequiredItems_dict);
}

// ---- leaving -----------------------------------------------------------------------------

void Customer_Person::Finished() {
    Customer::Finished();  // the seat goes back (and maybe to the next customer at once)
    // From here Update measures against the exit and ends in Recycle, and Lost names the exit.
    GoingToSeat = false;
    IsMoving = true;
    // The seat may already belong to someone else, so the Recycle at the exit must not reach its
    // table through this customer.
    CurrentSeat = nullptr;
    if (Transform* body = Graphic.Get()) body->SetLocalPosition(Vec3::Zero());
    PutDrinkAway();
    // The tip falls where the VIP has walked to by then. A Recycle that comes first cancels it.
    if (VIP) Invoke("SpawnTip", Random::Range(kTipDelayMin, kTipDelayMax));
    const Transform* exit = CustomerManager::Instance ? CustomerManager::Instance->GetCustomerExit() : nullptr;
    if (!exit) {
        Lost("the scene has no CustomerManager with a CustomerExit");
        return;
    }
    Head(exit->Position());
}

void Customer_Person::PutDrinkAway() {
    Item* drink = CurrentItem.Get();
    // Cleared before the checks, so the second call, from Recycle after Finished, finds nothing to
    // put away.
    CurrentItem = nullptr;
    // Back in its pool already, the item may be someone else's cup by now.
    if (drink && drink->Returns == drinkReturns_ && drink->gameObject()->ActiveSelf() &&
        drink->transform()->Parent() == DrinkPoint())
        drink->gameObject()->SetActive(false);
}

void Customer_Person::SpawnTip() {
    if (Tip* tip = TipPrefab.Get())
        tip->Create(transform()->Position(), kVipTip);
    else
        Log::Error(Who() + ": a VIP without TipPrefab; no tip is thrown");
}

void Customer_Person::Recycle() {
    IsMoving = false;
    if (NavAgent* agent = Agent.Get(); agent && agent->IsActiveAndEnabled()) agent->SetStopped(true);
    // Drops a tip that is still due, which could otherwise fall after the customer has gone.
    CancelInvoke();
    UpgradeArea* area = BuyArea.Get();
    if (area) area->OnItemCollect.Remove(this, &Customer_Person::GotItem);
    ForgetOwed();  // still ordering: what has not arrived no longer counts on the table
    // Must follow ForgetOwed, which finds the table through CurrentSeat; cleared earlier, the owed
    // items would stay on the panel.
    CurrentSeat = nullptr;
    GoingToSeat = false;
    if (CustomerManager* manager = CustomerManager::Instance.Get()) manager->RemoveCustomer(this);
    // A held seat goes back once; without one nobody listens.
    ReleasePlace();
    // Also has to wait for ForgetOwed, which ignores an inactive area.
    if (area) area->gameObject()->SetActive(false);
    PutDrinkAway();
    // Comes last because switching the object off puts it back in its pool, ready to be drawn
    // again.
    gameObject()->SetActive(false);
}
