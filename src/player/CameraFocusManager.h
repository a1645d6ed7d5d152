#pragma once
// Points the camera rig at something else for a moment (a new purchase, the first
// customer, the worker station): the stick is switched off, the rig glides to the same
// offset from the new target, and FocusDuration seconds later it glides back to the player
// and the stick comes back.
//
//   {"type": "CameraFocusManager", "FocusDuration": 2}
//
// On the rig, beside its CameraController. A focus asked for during a focus retargets the
// rig at once and adds another end; the first end to come returns the rig to the player.
#include "platform/core/Behaviour.h"

class CameraController;

class CameraFocusManager : public Behaviour {
    COFFEE_COMPONENT(CameraFocusManager, Behaviour)

    /// The focus manager of the scene, set when it is created.
    static inline Ref<CameraFocusManager> Instance;

    float FocusDuration = 0;       ///< seconds a temporary focus lasts, >= 0
    Ref<CameraController> Controller;  ///< the rig on the same object, fetched when created

    void SetTemporaryFocus(Transform* Target);
    /// The end of a focus (the delayed call "FinishFocus"): back to the player, stick on.
    void FinishFocus();

    void Awake() override;
    void Start() override;
};
