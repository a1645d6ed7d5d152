/*
 * Moves the player in two stages: input events only store a direction and a speed, then
 * FixedUpdate turns them into a body velocity, bent along the floor's edges, and a turn of the
 * model. CanMove gates both stages. Items that arrive or are taken raise OnInventoryUpdate, which
 * also drives the hand layer's weight here, and wallet changes are copied into CurrentMoney and
 * announced. Awake has to come before Start and any input, because it finds the Animator and the
 * body and sets the level 0 speed.
 */
#include "player/PlayerController.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "customers/UIManager.h"
#include "frame/LevelLoad.h"
#include "platform/anim/Animator.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/data/Reflection.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/Camera.h"
#include "player/InputManager.h"
#include "ui/Vibration.h"

namespace {
constexpr int kAxeLayer = 1;
constexpr int kHandLayer = 2;
constexpr int64_t kCupPulseMs = 25;
constexpr float kProbeHeight = 1.0f;  // metres above the body where each probe starts
constexpr float kProbeLength = 2.0f;  // metres, straight down
constexpr float kTurnEpsilon = 0.01f;
}  // namespace

REGISTER_COMPONENT(PlayerController)
void PlayerController::Reflect(TypeBuilder<PlayerController>& t) {
    t.Field("GroundMask", &PlayerController::GroundMask);
    t.Field("CurrentMoney", &PlayerController::CurrentMoney);
    t.Field("Graphics", &PlayerController::Graphics);
    t.Field("PlayerSpeeds", &PlayerController::PlayerSpeeds);
    t.Field("RotationSpeed", &PlayerController::RotationSpeed);
    t.Field("stayOnGroundStep", &PlayerController::stayOnGroundStep);
    t.Field("stayOnGroundMaxAngle", &PlayerController::stayOnGroundMaxAngle);
    t.Field("radius", &PlayerController::radius);
    t.Field("Stick", &PlayerController::Stick);
    t.Method("SaveData", &PlayerController::SaveData);
    t.Method("Plug", &PlayerController::Plug);
    t.Method("Stop", &PlayerController::Stop);
    t.Method("SetPlayerCapacity", &PlayerController::SetPlayerCapacity);
    t.Method("SetSpeedLevel", &PlayerController::SetSpeedLevel);
    t.Validate([](PlayerController& p, ReadContext& ctx) {
        const std::string who = "'" + p.Name() + "' (PlayerController): ";
        if (p.PlayerSpeeds.empty()) ctx.Problem(who + "PlayerSpeeds needs at least one speed (level 0)");
        for (size_t i = 0; i < p.PlayerSpeeds.size(); ++i)
            if (p.PlayerSpeeds[i] < 0)
                ctx.Problem(who + "PlayerSpeeds[" + std::to_string(i) + "] must be 0 or more, is " +
                            Value(p.PlayerSpeeds[i]).ToJson());
        if (p.RotationSpeed < 0) ctx.Problem(who + "RotationSpeed must be 0 or more");
        if (p.radius < 0) ctx.Problem(who + "radius must be 0 or more metres");
        if (!p.GroundMask.Empty() && p.stayOnGroundMaxAngle > 0 && p.stayOnGroundStep <= 0)
            ctx.Problem(who + "stayOnGroundStep must be more than 0 degrees (only the probe straight ahead is cast)");
        if (!p.Graphics) ctx.Problem(who + "needs Graphics (the model it turns and animates)");
        else if (!p.Graphics->GetComponent<Animator>())
            ctx.Problem(who + "its Graphics '" + p.Graphics->Name() + "' needs an Animator");
        for (ItemCarryType type : EnumValues<ItemCarryType>())
            if (!p.HasLayout(type)) ctx.Problem(who + "RawCarryDatas has no layout for carry type " + EnumName(type));
        if (!p.GetComponent<Rigidbody>()) ctx.Problem(who + "needs a Rigidbody on its own object");
    });
}

// ---------------------------------------------------------------- set-up

void PlayerController::Awake() {
    ObjectInitiated();
    // Set in Awake because other components, such as PickSound, look the player up in their Start.
    Instance = this;
    Anim = Graphics ? Graphics->GetComponent<Animator>() : nullptr;
    for (auto& [type, layout] : CarryDatas) SetCapacityLevel(type, 0);
    // An empty list gives speed 0 instead of a read past its end.
    MoveSpeed = PlayerSpeeds.empty() ? 0.0f : PlayerSpeeds[0];
    rb = GetComponent<Rigidbody>();
    if (!rb) Log::Error("'" + gameObject()->Path() + "' (PlayerController): no Rigidbody on its object; it cannot move");
}

void PlayerController::Start() {
    Plug(true);
    CanMove = true;
    Camera* cam = Camera::Main();
    camTransfrom = cam ? cam->transform() : nullptr;
    LevelLoad::OnSaveData.Add(this, &PlayerController::SaveData);
    OnInventoryUpdate.Add(this, &PlayerController::UpdateHandLayer);
    if (UIManager* hud = UIManager::Instance.Get()) hud->OnOpenPanel.Add(this, &PlayerController::OnOpenPanel);
    SetCapacityLevel(ItemCarryType::Back, 0);
    SetCapacityLevel(ItemCarryType::Hand, 0);
    // A money label bound to the player would otherwise read 0 for ever: the counter follows
    // the wallet from here on.
    UIManager::OnCashUpdate.Add(this, &PlayerController::WalletChanged);
    // Called once directly so that the starting amount is passed on without waiting for a wallet
    // event.
    WalletChanged();
}

void PlayerController::OnDestroy() { UIManager::OnCashUpdate.Remove(this, &PlayerController::WalletChanged); }

void PlayerController::WalletChanged() {
    const UIManager* wallet = UIManager::Instance.Get();
    // With no wallet, CurrentMoney keeps its last value and no event is raised.
    if (!wallet) return;
    CurrentMoney = wallet->CashAmount();
    OnMoneyChange.Raise(CurrentMoney);
}

// ---------------------------------------------------------------- input

void PlayerController::Plug(bool In) {
    if (InputManager* input = InputManager::Instance.Get()) {
        // Take out what is there first, so a second connect does not double every event.
        input->OnDrag.Remove(this, &PlayerController::OnTouch);
        input->Drag.Remove(this, &PlayerController::Move);
        if (In) {
            input->OnDrag.Add(this, &PlayerController::OnTouch);
            input->Drag.Add(this, &PlayerController::Move);
        }
    } else if (In) {
        Log::Error("'" + gameObject()->Path() + "' (PlayerController): no InputManager in the scene to steer it");
    }
    if (!In) {
        // The finger may lift while we are not listening; without this the player would run
        // off on its own when plugged in again. A finger still dragging sets the speed again
        // with its next Drag.
        Speed = 0;
        if (Anim) Anim->SetBool("IsRunning", false);
    }
    // Follows In even when no InputManager was found. While it is false, FixedUpdate returns early
    // and leaves the body's velocity as it was, rather than setting it to zero.
    CanMove = In;
}

void PlayerController::OnOpenPanel(bool Open) { Plug(!Open); }

void PlayerController::OnTouch(bool OnTouch) {
    if (!CanMove) return;
    // Finger down and finger up both reset to standing; running begins only with the next Drag
    // event, in Move.
    if (Anim) Anim->SetBool("IsRunning", false);
    Speed = 0;
    // Finger down: every station stops exchanging; finger up (standing still): they start.
    CallDepleteCallBack(!OnTouch);
}

void PlayerController::Move(Vec3 direction, float SpeedMultiplier) {
    if (!CanMove) return;
    if (Anim) Anim->SetBool("IsRunning", true);
    Speed = MoveSpeed * SpeedMultiplier;
    // The camera's rotation makes the stick relative to the view. Flattening and normalizing then
    // remove the effect of its pitch: with the camera tilted 45 degrees down, (0, 0, 1) becomes
    // (0, -0.71, 0.71), then (0, 0, 0.71), then (0, 0, 1). How hard the stick is pushed therefore
    // counts only through SpeedMultiplier.
    Vec3 world = camTransfrom ? camTransfrom->Rotation() * direction : direction;
    world.y = 0;
    MoveDirection = world.Normalized();
}

// Touches Speed alone: the listeners and CanMove stay as they are, and the next Move overwrites
// the value.
void PlayerController::Stop(bool Stop) { Speed = Stop ? 0.0f : MoveSpeed; }

// ---------------------------------------------------------------- physics step

bool PlayerController::FindGround(Vec3& d, float& a) const {
    // Without a mask no ray is cast, and the requested direction passes at full speed.
    if (GroundMask.Empty()) {
        d = MoveDirection;
        a = 0;
        return true;
    }
    if (stayOnGroundMaxAngle <= 0) return false;
    const Vec3 body = transform()->Position();
    auto probe = [&](float angle) {
        const Vec3 dir = Quat::AngleAxis(angle, Vec3::Up()) * MoveDirection;
        // Starting 1 m up and reaching 2 m down, the ray accepts floor from 1 m above to 1 m below
        // the body's position.
        const Vec3 from = body + dir * radius + Vec3::Up() * kProbeHeight;
        if (!Physics::Raycast(from, Vec3::Down(), kProbeLength, GroundMask.value)) return false;
        // The outputs are written only on a hit, so a caller must not use them after a false
        // result.
        d = dir;
        a = std::fabs(angle);
        return true;
    };
    if (probe(0)) return true;
    if (stayOnGroundStep <= 0) return false;
    // With a step of 10 and a maximum of 60, k runs from 1 to 5: the fan stops at 50 degrees and
    // casts at most 11 rays, counting the one straight ahead. At equal angles the positive side is
    // tried first and wins.
    for (int k = 1; float(k) * stayOnGroundStep < stayOnGroundMaxAngle; ++k) {
        const float angle = float(k) * stayOnGroundStep;
        if (probe(angle) || probe(-angle)) return true;
    }
    return false;
}

void PlayerController::FixedUpdate() {
    if (!CanMove) return;
    if (Rigidbody* body = rb.Get()) {
        Vec3 d;
        float a = 0;
        Vec3 horizontal;
        // At 5.5 m/s with floor found 40 degrees to the side, the body moves at 5.5 * cos 40,
        // about 4.2 m/s. With no floor found, horizontal stays zero and the player stops at the
        // edge.
        if (FindGround(d, a)) horizontal = d * (std::cos(a * Mathf::Deg2Rad) * Speed);
        const Vec3 v = body->velocity();
        // The vertical part is kept so that gravity goes on acting; writing 0 there would hold a
        // falling body up.
        body->SetVelocity({horizontal.x, v.y, horizontal.z});
    }
    // Runs at Speed 0 as well: MoveDirection outlives the touch, so the model finishes its turn
    // after the finger lifts.
    Turn(Time::DeltaTime());
}

void PlayerController::Turn(float dt) {
    Transform* model = Graphics.Get();
    if (!model || MoveDirection.SqrMagnitude() == 0.0f) return;
    const Vec3 forward = model->Forward();
    // The straight distance between two unit vectors: 0 when aligned, about 1.41 at a right angle,
    // 2 when opposite. With RotationSpeed 12 and a 0.02 s step, a right angle gives t = 12 / 1.41
    // * 0.02, about 0.17, which is some 15 degrees.
    const float e = (forward - MoveDirection).Magnitude();
    if (e <= kTurnEpsilon) return;
    // The fraction grows as the gap closes: about RotationSpeed radians per second.
    const float t = RotationSpeed / e * dt;
    // The cross product is near zero both straight ahead and straight behind; the negative dot
    // product leaves only behind.
    if (Vec3::Cross(forward, MoveDirection).SqrMagnitude() < 1e-8f && Vec3::Dot(forward, MoveDirection) < 0) {
        // Straight behind: any axis would do for the interpolation, and most would tip the
        // model over; turn about the vertical like every other turn.
        model->SetForward(Quat::AngleAxis(180.0f * Mathf::Clamp01(t), Vec3::Up()) * forward);
        return;
    }
    model->SetForward(Vec3::Slerp(forward, MoveDirection, t));
}

// ---------------------------------------------------------------- items

void PlayerController::Inventory(ItemType Type) {
    // Arrivals and removals both come through here, so a cup buzzes when it lands and again when
    // it is taken.
    OnInventoryUpdate.Raise(Type, ItemCount(Type));
    if (Type == ItemType::Cup) Vibration::CreateOneShot(kCupPulseMs);
}

void PlayerController::ItemArrive(Item* item) {
    // The carrier handles the item first, so the count raised afterwards is the new one.
    Carrier::ItemArrive(item);
    if (item) Inventory(item->Type);
}

Item* PlayerController::GetItem(ItemType Type) {
    Item* item = Carrier::GetItem(Type);
    // Asking for a type that yields no item raises no event and causes no buzz.
    if (item) Inventory(Type);
    return item;
}

void PlayerController::UpdateHandLayer(ItemType, int) {
    // Reads what is carried now instead of the event's arguments, so one item leaving does not
    // lower the arms while another is still in the hands.
    if (Anim) Anim->SetLayerWeight(kHandLayer, HasCarryType(ItemCarryType::Hand) ? 1.0f : 0.0f);
}

void PlayerController::SaveData() {
    // Types with a count of 0 are written too, so an emptied stack replaces the larger number
    // saved earlier.
    for (ItemType type : EnumValues<ItemType>()) Prefs::SetInt("Player_Storage_" + EnumName(type), ItemCount(type));
}

void PlayerController::SetPlayerCapacity(int Level) {
    for (auto& [type, layout] : CarryDatas) SetCapacityLevel(type, Level);
}

void PlayerController::SetSpeedLevel(int Level) {
    if (Level < 0 || size_t(Level) >= PlayerSpeeds.size()) {
        Log::Error("'" + gameObject()->Path() + "' (PlayerController): speed level " + std::to_string(Level) +
                   " is outside PlayerSpeeds (" + std::to_string(PlayerSpeeds.size()) + " levels)");
        return;
    }
    // Speed is not touched here; it takes up the new level with the next Move or Stop(false).
    MoveSpeed = PlayerSpeeds[size_t(Level)];
}

// ---------------------------------------------------------------- trees

void PlayerController::OnTriggerEnter(Collider* other) {
    Carrier::OnTriggerEnter(other);
    const bool first = trees_.Enter(other);
    TreeCount = trees_.Count();
    // Axe mode follows the first contact and the last one, not each tree, so walking into a second
    // tree does not restart the swing.
    if (first) AxeMode(true);
}

void PlayerController::OnTriggerExit(Collider* other) {
    const bool last = trees_.Exit(other);
    TreeCount = trees_.Count();
    if (last) AxeMode(false);
}

void PlayerController::AxeMode(bool on) {
    if (HasCarryType(ItemCarryType::Hand)) return;
    if (Stick) Stick->SetActive(on);
    if (!Anim) return;
    Anim->SetLayerWeight(kAxeLayer, on ? 1.0f : 0.0f);
    // Time 0 starts the state from its beginning, and naming the axe layer leaves the states of
    // the other layers running.
    Anim->Play(on ? "Swing" : "Idle", kAxeLayer, 0);
}
