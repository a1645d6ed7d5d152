#include "player/AutoPlayer.h"

#include <limits>

#include "items/Item.h"
#include "platform/app/Engine.h"
#include "platform/core/Random.h"
#include "platform/core/World.h"
#include "platform/data/Reflection.h"
#include "platform/input/Input.h"
#include "platform/input/ScriptedInput.h"
#include "platform/physics/Collider.h"
#include "platform/render/Camera.h"
#include "player/PlayerController.h"

REGISTER_COMPONENT(AutoPlayer)
void AutoPlayer::Reflect(TypeBuilder<AutoPlayer>& t) {
    t.Field("StickRadius", &AutoPlayer::StickRadius)
        .Field("WanderRadius", &AutoPlayer::WanderRadius)
        .Field("WalkSeconds", &AutoPlayer::WalkSeconds)
        .Field("PauseSeconds", &AutoPlayer::PauseSeconds);
}

void AutoPlayer::Start() {
    if (!Engine::Autoplay()) return;
    script_ = std::make_shared<ScriptedInput>();
    Input::SetBackend(script_);
    if (auto* p = PlayerController::Instance.Get()) home_ = p->transform()->Position();
    StartRoutine(Play());
}

Vec3 AutoPlayer::PickTarget() const {
    PlayerController* player = PlayerController::Instance.Get();
    Vec3 from = player ? player->transform()->Position() : home_;
    // The nearest item that can be picked up (lying in a slot or hovering on the floor).
    float best = std::numeric_limits<float>::max();
    Vec3 target;
    bool found = false;
    for (Item* item : World::FindObjectsOfType<Item>()) {
        Collider* col = item->Col.Get();
        if (!col || !col->Enabled() || item->transform()->Parent() == (player ? player->transform() : nullptr))
            continue;
        float d = Vec3::Distance(from, item->transform()->Position());
        if (d < best) {
            best = d;
            target = item->transform()->Position();
            found = true;
        }
    }
    if (found) return target;
    Vec2 r = Random::InsideUnitCircle() * WanderRadius;
    return home_ + Vec3(r.x, 0, r.y);
}

Vec2 AutoPlayer::ScreenDirectionTo(Vec3 world) const {
    Camera* cam = Camera::Main();
    PlayerController* player = PlayerController::Instance.Get();
    if (!cam || !player) return Random::InsideUnitCircle().Normalized();
    Vec3 a = cam->WorldToScreenPoint(player->transform()->Position());
    Vec3 b = cam->WorldToScreenPoint(world);
    Vec2 d{b.x - a.x, b.y - a.y};
    return d.SqrMagnitude() > 1 ? d.Normalized() : Vec2{0, 1};
}

Routine AutoPlayer::Play() {
    const Vec2 centre{Input::ScreenWidth() * 0.5f, Input::ScreenHeight() * 0.35f};
    co_await Wait::Seconds(0.5f);
    script_->Tap(centre);  // closes the start screen
    co_await Wait::Seconds(0.5f);
    while (true) {
        Vec3 target = PickTarget();
        float walk = Random::Range(WalkSeconds.x, WalkSeconds.y);
        script_->PointerDown(centre);
        co_await Wait::NextFrame();
        // Re-aim every few frames: the camera follows and the target may move.
        for (float t = 0; t < walk; t += 0.1f) {
            script_->PointerMove(centre + ScreenDirectionTo(target) * StickRadius);
            co_await Wait::Seconds(0.1f);
            PlayerController* player = PlayerController::Instance.Get();
            if (player && Vec3::Distance(player->transform()->Position(), target) < 0.4f) break;
        }
        script_->PointerUp(centre + ScreenDirectionTo(target) * StickRadius);
        co_await Wait::Seconds(PauseSeconds);
    }
}
