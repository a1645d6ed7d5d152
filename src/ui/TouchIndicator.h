#pragma once
// A marker that shows where a finger is on the screen. Its Animator has the bool "Shown":
// true plays the show animation, false the hide animation, whose end event calls
// "OnHideAnimationFinished" to hide the marker for good.
//
//   {"type": "TouchIndicator"}   on a widget with a RectTransform and an Animator
//
// A marker without an Animator hides at once instead (no end event would ever come).
#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"

class Animator;
class RectTransform;

class TouchIndicator : public Behaviour {
    COFFEE_COMPONENT(TouchIndicator, Behaviour)

    static constexpr const char* ShownParameter = "Shown";

    Ref<RectTransform> rect;  ///< fetched when the marker is created
    Ref<Animator> animator;   ///< fetched when the marker is created; optional

    /// Free to show a touch: hidden, or shown and not fading out.
    bool IsUsable() const;
    /// Shows the marker at a viewport point (0..1 of the screen each way).
    void Show(Vec2 viewportPoint);
    /// Starts the hide animation, if shown.
    void Hide();
    /// The hide animation's end event.
    void OnHideAnimationFinished();

    void Awake() override;
    void Start() override;
};
