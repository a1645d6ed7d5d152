#include "customers/Tip.h"

#include "customers/UIManager.h"
#include "platform/core/Log.h"
#include "platform/data/Reflection.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

namespace {
constexpr float kThrowHeight = 2.0f;  // metres above the thrower's point
constexpr float kPopupHeight = 1.5f;  // metres above the tip where its label appears
constexpr float kLostDrop = 20.0f;    // metres below its throw point at which a tip is lost
}  // namespace

REGISTER_COMPONENT(Tip)
void Tip::Reflect(TypeBuilder<Tip>& t) {
    t.Field("Popup_pref", &Tip::Popup_pref).Field("ThrowPower", &Tip::ThrowPower);
    t.Validate([](Tip& tip, ReadContext& ctx) {
        const std::string who = "'" + tip.Name() + "' (Tip): ";
        if (!tip.GetComponent<Rigidbody>()) ctx.Problem(who + "needs a Rigidbody on its own object: it is thrown");
        bool hasVolume = false;
        for (Collider* col : tip.gameObject()->GetComponents<Collider>()) hasVolume = hasVolume || col->isTrigger;
        if (!hasVolume) ctx.Problem(who + "needs a trigger Collider on its own object: the player collects it by touch");
    });
}

void Tip::ObjectInitiated() { rb = GetComponent<Rigidbody>(); }

Tip* Tip::Create(Vec3 position, int value) {
    auto* tip = Get<Tip>(true);
    if (!tip) {
        Log::Error("'" + Name() + "' (Tip): its pool handed out nothing; a tip of " + std::to_string(value) +
                   " is not thrown");
        return nullptr;
    }
    tip->transform()->SetParent(nullptr, false);
    tip->transform()->SetPositionAndRotation(position + Vec3::Up() * kThrowHeight, Quat::Identity());
    tip->origin_ = tip->transform()->Position();
    tip->Value = value;
    UIManager::Made(value);
    if (Rigidbody* body = tip->rb.Get()) {
        // A copy drawn again must not keep the fall it had when it was collected.
        body->SetVelocity(Vec3::Zero());
        body->SetAngularVelocity(Vec3::Zero());
        body->AddForce(Vec3::Up() * ThrowPower, ForceMode::VelocityChange);
    }
    return tip;
}

void Tip::OnTriggerEnter(Collider* other) {
    // Several of the player's volumes may touch it in one step; once it is switched off
    // below, the others' touches no longer reach it, so it pays once.
    if (!other || !other->CompareTag("Player")) return;
    const Vec3 at = transform()->Position();
    if (Popup_pref) Popup_pref->Create(at + Vec3::Up() * kPopupHeight, Value);
    if (UIManager* wallet = UIManager::Instance.Get())
        wallet->CollectCash(at, Value);
    else
        Log::Error("'" + gameObject()->Path() + "' (Tip): collected with no UIManager in the scene; " +
                   std::to_string(Value) + " never reaches a wallet");
    gameObject()->SetActive(false);
}

void Tip::FixedUpdate() {
    if (transform()->Position().y > origin_.y - kLostDrop) return;
    transform()->SetPositionAndRotation(origin_, Quat::Identity());
    if (Rigidbody* body = rb.Get()) {
        body->SetVelocity(Vec3::Zero());
        body->SetAngularVelocity(Vec3::Zero());
    }
}
