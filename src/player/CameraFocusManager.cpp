/*
 * Switches the camera rig between the player and a passing target. Start hands the player to the
 * controller and has the offset measured; SetTemporaryFocus unplugs the player, swaps the target
 * and schedules FinishFocus, which undoes both. Controller is fetched in Awake, so that must have
 * run before the others can move the rig.
 */
#include "player/CameraFocusManager.h"

#include "platform/core/Log.h"
#include "platform/data/Reflection.h"
#include "player/CameraController.h"
#include "player/PlayerController.h"

REGISTER_COMPONENT(CameraFocusManager)
void CameraFocusManager::Reflect(TypeBuilder<CameraFocusManager>& t) {
    t.Field("FocusDuration", &CameraFocusManager::FocusDuration);
    t.Method("FinishFocus", &CameraFocusManager::FinishFocus);
    t.Validate([](CameraFocusManager& f, ReadContext& ctx) {
        if (f.FocusDuration < 0)
            ctx.Problem("'" + f.Name() + "' (CameraFocusManager): FocusDuration must be 0 or more seconds, is " +
                        Value(f.FocusDuration).ToJson());
        if (!f.GetComponent<CameraController>())
            ctx.Problem("'" + f.Name() + "' (CameraFocusManager): needs a CameraController on its own object");
    });
}

void CameraFocusManager::Awake() {
    Instance = this;
    Controller = GetComponent<CameraController>();
    if (!Controller) Log::Error("'" + gameObject()->Path() + "' (CameraFocusManager): no CameraController beside it");
}

void CameraFocusManager::Start() {
    PlayerController* player = PlayerController::Instance.Get();
    if (!player) {
        Log::Error("'" + gameObject()->Path() + "' (CameraFocusManager): no player for the camera to follow");
        return;
    }
    if (Controller) Controller->SetTarget(player->transform(), true);
}

void CameraFocusManager::SetTemporaryFocus(Transform* Target) {
    if (PlayerController* player = PlayerController::Instance.Get()) player->Plug(false);
    // Written straight to Target, so StartOffset stays as Start measured it and the new target is
    // framed from the same side and distance.
    if (Controller) Controller->Target = Target;
    Invoke("FinishFocus", FocusDuration);
}

void CameraFocusManager::FinishFocus() {
    PlayerController* player = PlayerController::Instance.Get();
    // Without a player the target is emptied, and the controller's FixedUpdate then leaves the rig
    // where it stands.
    if (Controller) Controller->Target = player ? player->transform() : nullptr;
    if (player) player->Plug(true);
}
