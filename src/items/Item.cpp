/*
 * Carries an item from its pool through physics drops, flights to a holder and hovering on the
 * ground. GoTo starts one of two flight routines, and both end in Arrive, which passes the item to
 * the holder's callback. A set OnArrive marks an item in flight, and Carrier::PickItem refuses
 * such an item. When Collect finds no carrier to take the item, it arms ReadyForHover; the next
 * low contact starts the hovering, and a pick ends it through OnPick.
 */
#include "items/Item.h"

#include "items/Carrier.h"
#include "platform/anim/ClipPlayer.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/data/Reflection.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Rigidbody.h"

REGISTER_COMPONENT(Item)
void Item::Reflect(TypeBuilder<Item>& t) {
    t.Field("Type", &Item::Type)
        .Field("CarryType", &Item::CarryType)
        .Field("MoveDuration", &Item::MoveDuration)
        .Field("ArcAmount", &Item::ArcAmount)
        .Field("Graphics", &Item::Graphics)
        .Field("HoverObject", &Item::HoverObject);
    // AutoCollect schedules the method by this name, so the two strings must stay the same.
    t.Method("Collect", &Item::Collect);
    t.Validate([](Item& item, ReadContext& ctx) {
        // Picking, dropping and hovering all switch the item's own volume and body.
        if (!item.GetComponent<Collider>())
            ctx.Problem("'" + item.Name() + "': an Item needs a Collider on its own object");
        if (!item.GetComponent<Rigidbody>())
            ctx.Problem("'" + item.Name() + "': an Item needs a Rigidbody on its own object");
    });
}

namespace {
// A 0.2 s flight at 60 frames a second takes 12 frames, not 13 when the summed frame
// times land a hair under the duration.
constexpr float kFlightTolerance = 1e-4f;
// Below this height a contact is the ground; shelves, counters and tables are higher.
constexpr float kGroundHeight = 1.0f;
constexpr float kDropSpin = 10.0f;  // rad/s
}  // namespace

void Item::ObjectInitiated() {
    Col = GetComponent<Collider>();
    rb = GetComponent<Rigidbody>();
    Anim = GetComponent<ClipPlayer>();
}

Item* Item::Create(Transform* parent, Vec3 position) {
    Item* item = Get<Item>(parent, position, Quat::Identity(), true);
    if (!item) return nullptr;
    item->transform()->SetLocalScale(Vec3::One());
    item->FrameWait = Wait::EndOfFrame{};
    // A callback left from an earlier use would make Carrier::PickItem refuse this copy.
    item->OnArrive = {};
    if (item->Col) item->Col->SetEnabled(true);
    if (item->Anim) item->Anim->Play();
    return item;
}

void Item::ActivateCol(bool active) {
    if (Col) Col->SetEnabled(active);
    // One way only: switching the collider back on leaves the body kinematic until DropFromTree
    // frees it.
    if (!active && rb) rb->SetKinematic(true);
}

void Item::Picked() {
    // Drops a Collect still pending from AutoCollect, which would otherwise run on an item that
    // already has a holder.
    CancelInvoke();
    if (!OnPick.Empty()) OnPick.Raise(this);
}

void Item::GoTo(Transform* parent, Vec3 target, Delegate<Item*> onArrive) {
    // The flight cut off here never reports: its callback is replaced below without being called.
    if (CurrentGo) StopRoutine(CurrentGo);
    // Keeps the world position, and comes before the routine starts because the flight reads its
    // local start under the new parent.
    transform()->SetParent(parent, true);
    OnArrive = std::move(onArrive);
    RoutineHandle flight = ArcAmount.x != 0 ? StartRoutine(_GoTo_Curved(target)) : StartRoutine(_GoTo(target));
    // A flight that ended in its first step has already cleared CurrentGo, and its callback
    // may have started the next flight, whose handle must stay.
    if (flight) CurrentGo = flight;
}

void Item::Land(Vec3 target) {
    transform()->SetLocalPosition(target);
    transform()->SetLocalRotation(Quat::Identity());
}

void Item::Arrive() {
    // Callback and handle are cleared before the call, since the callback may start a new flight;
    // clearing them afterwards would wipe that flight's state.
    Delegate<Item*> callback = std::move(OnArrive);
    OnArrive = {};
    CurrentGo.Clear();
    if (callback) callback(this);
}

Routine Item::_GoTo(Vec3 target) {
    float t = 0;
    const Vec3 start = transform()->LocalPosition();
    const Quat startRotation = transform()->LocalRotation();
    // The last step sets t to exactly MoveDuration, so the item ends on the target itself. One
    // more wait follows before Arrive.
    while (t < MoveDuration) {
        t += Time::DeltaTime();
        if (t >= MoveDuration - kFlightTolerance) t = MoveDuration;
        float f = Mathf::Clamp01(t / MoveDuration);
        transform()->SetLocalPosition(Vec3::Lerp(start, target, f));
        transform()->SetLocalRotation(Quat::Lerp(startRotation, Quat::Identity(), f));
        co_await FrameWait;
    }
    if (MoveDuration <= 0) Land(target);
    Arrive();
}

Routine Item::_GoTo_Curved(Vec3 target) {
    float t = 0;
    const Vec3 start = transform()->LocalPosition();
    const Vec3 mid = (start + target) * 0.5f + Vec3::Up() * Random::Range(ArcAmount.x, ArcAmount.y);
    // Only the pitch is carried over; the other two angles are 0 from the first step. A start
    // pitch of 90 passes -135 halfway and ends at -360.
    const float startPitch = transform()->LocalEulerAngles().x;
    while (t < MoveDuration) {
        t += Time::DeltaTime();
        if (t >= MoveDuration - kFlightTolerance) t = MoveDuration;
        float f = Mathf::Clamp01(t / MoveDuration);
        transform()->SetLocalPosition(TriLerp(start, mid, target, f));
        // A whole backward somersault, ending upright.
        transform()->SetLocalRotation(Quat::Euler(startPitch + (-360.0f - startPitch) * f, 0, 0));
        co_await FrameWait;
    }
    if (MoveDuration <= 0) Land(target);
    Arrive();
}

// A quadratic Bezier curve, which bends towards p2 without reaching it. For heights 0, 2, 2 at t
// 0.5, a is 1 and b is 2, giving 1.5.
Vec3 Item::TriLerp(Vec3 p1, Vec3 p2, Vec3 p3, float t) {
    t = Mathf::Clamp01(t);
    Vec3 a = Vec3::Lerp(p1, p2, t);
    Vec3 b = Vec3::Lerp(p2, p3, t);
    return Vec3::Lerp(a, b, t);
}

void Item::DropFromTree(Vec3 force, bool torque) {
    if (Anim) Anim->Play("Bean_pop");
    if (Col) Col->SetEnabled(true);
    if (!rb) return;
    // Has to come before the pushes, because a kinematic body does not react to forces.
    rb->SetKinematic(false);
    rb->AddForce(force, ForceMode::VelocityChange);
    if (torque) rb->AddTorque(Random::OnUnitSphere() * kDropSpin, ForceMode::VelocityChange);
}

void Item::AutoCollect(Carrier* carrier, float delay) {
    AutoCollectTarget = carrier;
    Invoke("Collect", delay);
}

void Item::Collect() {
    if (Col && !Col->Enabled()) return;  // somebody picked it meanwhile
    Carrier* carrier = AutoCollectTarget.Get();
    // A carrier that is gone refuses as surely as a full one: the item then waits on the ground.
    if (!carrier || !carrier->PickItem(this)) ReadyForHover = true;
}

void Item::OnCollisionEnter(const Collision& collision) {
    if (!ReadyForHover || collision.contacts.empty()) return;
    // ReadyForHover stays set here, so an item that touches a counter first still hovers once it
    // reaches the ground.
    if (collision.contacts.front().point.y >= kGroundHeight) return;
    ReadyForHover = false;
    if (rb) {
        // The motion is stopped while the body is still dynamic, then the body is frozen.
        rb->SetVelocity(Vec3::Zero());
        rb->SetKinematic(true);
    }
    HoverMode(true);
    OnPick.Add(this, &Item::HoverCancel);
}

void Item::HoverMode(bool active) {
    transform()->SetRotation(Quat::Identity());
    if (HoverObject) HoverObject->SetActive(active);
    if (Graphics) Graphics->SetActive(!active);
}

// Runs from OnPick and takes itself off again, so each hover period has its one handler and a
// later pick without hovering changes nothing.
void Item::HoverCancel(Item*) {
    HoverMode(false);
    OnPick.Remove(this, &Item::HoverCancel);
}
