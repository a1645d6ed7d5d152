#pragma once
// The camera rig: follows its target at a fixed offset with a critically damped lag. The
// camera itself is a child of the rig, so the rig's position is all that moves.
//
//   {"type": "CameraController", "FollowSpeed": 0.25}
//
// The offset is whatever the layout places between the rig and the player when the focus
// manager starts (CameraFocusManager), and it never changes afterwards: a temporary focus
// frames its target exactly as the rig frames the player.
#include "platform/core/Behaviour.h"

class CameraController : public Behaviour {
    COFFEE_COMPONENT(CameraController, Behaviour)

    /// The rig of the scene, set when it is created.
    static inline Ref<CameraController> Instance;
    /// The camera node (the first camera at or below the rig), set when the rig is created.
    static inline Ref<Transform> Cam;

    float FollowSpeed = 0;   ///< seconds: the smoothing time of the follow (larger is slower), >= 0
    Ref<Transform> Target;   ///< what the rig follows; empty: the rig stands still
    Vec3 StartOffset;        ///< metres: rig position minus target position
    Vec3 Velocity;           ///< metres per second: the smoothing's running velocity

    /// Follows `target`; with `CalculateOffset` the offset becomes the rig's position minus
    /// the target's as they stand now.
    void SetTarget(Transform* target, bool CalculateOffset);

    void Awake() override;
    void FixedUpdate() override;
};
