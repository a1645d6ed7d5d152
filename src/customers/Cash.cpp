/*
 * Throws pooled banknotes along an arc and turns a collected one into wallet money. Create is
 * called on a template and starts Goto on the drawn copy, whose coroutine moves it one step per
 * frame. Collect may cut that flight short, and the callback then never runs.
 */
#include "customers/Cash.h"

#include <algorithm>

#include "customers/Collectible_UI.h"
#include "customers/UIManager.h"
#include "frame/ParticlePool.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/data/Reflection.h"

REGISTER_COMPONENT(Cash)
void Cash::Reflect(TypeBuilder<Cash>& t) {
    t.Field("Value", &Cash::Value)
        .Field("CurveAmount", &Cash::CurveAmount)
        .Field("TrasnferDuration", &Cash::TrasnferDuration)
        .Field("Collect_ps", &Cash::Collect_ps);
    t.Method("Collect", &Cash::Collect);
}

void Cash::ObjectInitiated() { FrameWait = Wait::EndOfFrame{}; }

Cash* Cash::Create(Vec3 start, Vec3 target, int value, Delegate<Cash*> onArrive) {
    auto* note = Get<Cash>(true);
    if (!note) {
        Log::Error("'" + Name() + "' (Cash): its pool handed out nothing; a note of " + std::to_string(value) +
                   " is not thrown");
        return nullptr;
    }
    // With no parent, local and world coordinates agree, which the flight relies on: it reads and
    // writes local positions while its target is in world space.
    note->transform()->SetParent(nullptr, false);
    note->transform()->SetPositionAndRotation(start, transform()->Rotation());
    note->Value = value;
    if ((start - target).SqrMagnitude() >= 1e-10f) note->Goto(target, std::move(onArrive));
    return note;
}

void Cash::Goto(Vec3 target, Delegate<Cash*> onArrive) {
    CurrentMove = StartRoutine(_GoTo_Curved(target, std::move(onArrive)));
}

Routine Cash::_GoTo_Curved(Vec3 target, Delegate<Cash*> onArrive) {
    float t = 0;
    const Vec3 start = transform()->LocalPosition();
    // This is a control point, not a point on the path: with CurveAmount 1.5 the curve passes 0.75
    // above the straight line at half time.
    const Vec3 mid = (start + target) * 0.5f + Vec3::Up() * CurveAmount;
    while (t < TrasnferDuration) {
        // Capping t makes the last ratio exactly 1, so the note lands on target: 0.34 + 0.02
        // becomes 0.35 of 0.35.
        t = std::min(t + Time::DeltaTime(), TrasnferDuration);
        transform()->SetLocalPosition(TriLerp(start, mid, target, t / TrasnferDuration));
        co_await FrameWait;
    }
    if (onArrive) onArrive(this);
}

void Cash::Collect() {
    if (CurrentMove) StopRoutine(CurrentMove);
    // Read before the note is switched off, since the effect and the wallet icon both start here.
    const Vec3 at = transform()->Position();
    if (Collect_ps) Collect_ps->Play(at, 1, true);
    gameObject()->SetActive(false);
    UIManager* wallet = UIManager::Instance.Get();
    if (!wallet) {
        Log::Error("'" + gameObject()->Path() + "' (Cash): collected with no UIManager in the scene; " +
                   std::to_string(Value) + " never reaches a wallet");
        return;
    }
    wallet->CollectCash(at, Value);
}

Vec3 Cash::TriLerp(Vec3 p1, Vec3 p2, Vec3 p3, float t) {
    return Collectible_UI::TriLerp(p1, p2, p3, Mathf::Clamp01(t));
}
