/*
 * Measures the distance from the player to CenterPoint every frame and answers in one of two ways.
 * In popup mode IsPoped remembers the state and a clip plays on each change; otherwise the
 * distance is turned into a uniform scale through SizeCurve. Start supplies the player's node and,
 * for popup mode, the clip player.
 */
#include "ui/PanelScaler.h"

#include "platform/anim/ClipPlayer.h"
#include "platform/core/Log.h"
#include "platform/data/Reflection.h"
#include "player/PlayerController.h"

REGISTER_COMPONENT(PanelScaler)
void PanelScaler::Reflect(TypeBuilder<PanelScaler>& t) {
    t.Field("CenterPoint", &PanelScaler::CenterPoint)
        .Field("MaxRadious", &PanelScaler::MaxRadious)
        .Field("SizeIncreaseAmount", &PanelScaler::SizeIncreaseAmount)
        .Field("SizeCurve", &PanelScaler::SizeCurve)
        .Field("Target", &PanelScaler::Target)
        .Field("PopupMode", &PanelScaler::PopupMode)
        .Field("MinMaxRange", &PanelScaler::MinMaxRange)
        .Field("IsPoped", &PanelScaler::IsPoped);
    t.Validate([](PanelScaler& p, ReadContext& ctx) {
        const std::string who = "'" + p.Name() + "' (PanelScaler): ";
        if (!p.CenterPoint) ctx.Problem(who + "needs CenterPoint, where distances to the player are measured from");
        if (p.PopupMode) {
            if (p.MinMaxRange.x > p.MinMaxRange.y)
                ctx.Problem(who + "MinMaxRange must show within a distance no larger than the one it hides beyond");
            if (!p.gameObject()->GetComponent<ClipPlayer>())
                ctx.Problem(who + "popup mode needs a ClipPlayer on its object with \"TableOrder_pop\" and \"TableOrder_hide\"");
        } else if (!(p.MaxRadious > 0)) {
            ctx.Problem(who + "MaxRadious must be above 0 metres, is " + std::to_string(p.MaxRadious));
        }
    });
}

void PanelScaler::Start() {
    // Without a player, a Target set in level data stays in use.
    if (PlayerController* player = PlayerController::Instance.Get()) Target = player->transform();
    if (PopupMode) Anim = GetComponent<ClipPlayer>();
}

void PanelScaler::Update() {
    if (!Target || !CenterPoint) return;
    const float d = Vec3::Distance(Target->Position(), CenterPoint->Position());
    if (PopupMode) {
        // With a range of (3, 5), a shown panel hides past 5 and a hidden one shows under 3; at 4
        // either keeps its state, so the clips don't restart.
        if (IsPoped && d > MinMaxRange.y) {
            IsPoped = false;
            if (Anim) Anim->Play("TableOrder_hide");
        } else if (!IsPoped && d < MinMaxRange.x) {
            IsPoped = true;
            if (Anim) Anim->Play("TableOrder_pop");
        }
        // Popup mode never reaches the scaling below, which leaves the node's scale to the clips.
        return;
    }
    // Beyond the radius the panel keeps the last size it reached.
    if (!(MaxRadious > 0) || d > MaxRadious) return;
    // With radius 4, increase 0.4 and a straight 0 to 1 curve, a distance of 1 gives closeness
    // 0.75 and scale 1.3.
    const float s = 1 + SizeCurve.Evaluate(1 - d / MaxRadious) * SizeIncreaseAmount;
    transform()->SetLocalScale({s, s, s});
}
