/*
 * Eases the rig toward its target's position plus StartOffset on fixed steps while it has a
 * target. SetTarget chooses the target and can measure the offset anew; FixedUpdate then does the
 * moving, carrying Velocity from one step to the next. Awake publishes the rig and its camera node
 * through the static Instance and Cam.
 */
#include "player/CameraController.h"

#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/data/Reflection.h"
#include "platform/render/Camera.h"

REGISTER_COMPONENT(CameraController)
void CameraController::Reflect(TypeBuilder<CameraController>& t) {
    t.Field("FollowSpeed", &CameraController::FollowSpeed);
    t.Field("Target", &CameraController::Target);
    t.Field("StartOffset", &CameraController::StartOffset);
    t.Validate([](CameraController& c, ReadContext& ctx) {
        if (c.FollowSpeed < 0)
            ctx.Problem("'" + c.Name() + "' (CameraController): FollowSpeed must be 0 or more seconds, is " +
                        Value(c.FollowSpeed).ToJson());
        if (!c.gameObject()->GetComponentInChildren<Camera>(true))
            ctx.Problem("'" + c.Name() + "' (CameraController): no Camera on the rig or below it");
    });
}

void CameraController::Awake() {
    Instance = this;
    Camera* cam = GetComponentInChildren<Camera>(true);
    Cam = cam ? cam->transform() : nullptr;
    if (!cam) Log::Error("'" + gameObject()->Path() + "' (CameraController): no Camera on the rig or below it");
}

void CameraController::SetTarget(Transform* target, bool CalculateOffset) {
    Target = target;
    // Without CalculateOffset, or with a null target, the old offset stays. A rig at (0, 10, -8)
    // and a target at (2, 0, 0) give (-2, 10, -8).
    if (CalculateOffset && target) StartOffset = transform()->Position() - target->Position();
}

void CameraController::FixedUpdate() {
    Transform* target = Target.Get();
    if (!target) return;
    const Vec3 goal = target->Position() + StartOffset;
    transform()->SetPosition(Vec3::SmoothDamp(transform()->Position(), goal, Velocity, FollowSpeed, Time::DeltaTime()));
}
