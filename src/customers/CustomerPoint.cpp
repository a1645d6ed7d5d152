/*
 * Registers a seat with the customer manager and passes calls on to the seat's table, animator and
 * clip. Start does the registration: it counts the seat for the spawner and then offers it, while
 * a drive-through point stops short of both. Order items go straight to TargetTable, and PlayAnim
 * hides the chair and schedules Play to bring it back.
 */
#include "customers/CustomerPoint.h"

#include "customers/CashStack.h"
#include "customers/CustomerManager.h"
#include "customers/CustomerSpawner.h"
#include "customers/Table.h"
#include "platform/anim/Animator.h"
#include "platform/anim/ClipPlayer.h"
#include "platform/core/Log.h"
#include "platform/data/Reflection.h"
#include "spending/SpendChecks.h"

REGISTER_COMPONENT(CustomerPoint)
void CustomerPoint::Reflect(TypeBuilder<CustomerPoint>& t) {
    t.Field("cashStack", &CustomerPoint::cashStack)
        .Field("TargetTable", &CustomerPoint::TargetTable)
        .Field("SeatPos", &CustomerPoint::SeatPos)
        .Field("ParentPoint", &CustomerPoint::ParentPoint)
        .Field("DriveThrough", &CustomerPoint::DriveThrough);
    t.Method("Play", &CustomerPoint::Play).Method("PlayAnim", &CustomerPoint::PlayAnim);
    t.Method("Hover", &CustomerPoint::Hover);
    t.Validate([](CustomerPoint& p, ReadContext& ctx) {
        const std::string who = spend_checks::Who(p);
        if (!p.cashStack) ctx.Problem(who + "needs cashStack, the pile its customers pay onto");
        // The window point needs only the pile; the seat checks below do not apply to it.
        if (p.DriveThrough) return;
        if (!p.SeatPos) ctx.Problem(who + "needs SeatPos, where its customer walks to and which way it faces");
        if (!p.TargetTable) ctx.Problem(who + "needs TargetTable, the table whose panel shows its customer's order");
    });
}

void CustomerPoint::Start() {
    Anim = GetComponentInChildren<Animator>();
    if (DriveThrough) return;
    CustomerManager* manager = CustomerManager::Instance.Get();
    if (!manager) {
        Log::Error("'" + gameObject()->Path() + "' (CustomerPoint): no CustomerManager in the scene; nobody sits here");
        return;
    }
    // Counted once per seat, since each one shortens the spawner's interval: at 0.5 seconds per
    // seat, 4 seats take 2 seconds off.
    ++CustomerSpawner::TotalSeatCount;
    manager->AddSeat(this);
}

void CustomerPoint::PlayAnim(float delay) {
    // Only the clip brings the chair back from nothing: without one it is left as it is.
    ClipPlayer* grow = GetComponent<ClipPlayer>();
    if (!grow || !grow->defaultClip) return;
    // Shrunk at once, not after the delay, so the chair stays hidden until Play runs.
    if (transform()->ChildCount() > 0) transform()->GetChild(0)->SetLocalScale(Vec3::Zero());
    Invoke("Play", delay);
}

void CustomerPoint::Play() {
    if (ClipPlayer* clip = GetComponent<ClipPlayer>()) clip->Play();
}

void CustomerPoint::Hover(bool active) {
    if (Animator* anim = Anim.Get()) anim->SetBool("Hover", active);
}

void CustomerPoint::AddItem(const std::vector<RequiredItem>& order) {
    // A drive-through point has no table, so for it this call and RemoveItem do nothing.
    if (Table* table = TargetTable.Get()) table->AddItems(order);
}

void CustomerPoint::RemoveItem(ItemType type) {
    if (Table* table = TargetTable.Get()) table->RemoveItem(type);
}
