#pragma once
// A panel that grows from its collapsed size to the size of its content when its button is
// tapped, and shrinks back on the next tap. A tap during the animation turns it round from
// where it is, so quick taps never jump.
//
//   {"name": "SettingsPanel", "components": [
//      {"type": "RectTransform", "sizeDelta": [140, 140]},
//      {"type": "Image", "sprite": "rounded_rect"}, {"type": "Button"},
//      {"type": "ExpandController", "speed": 4}],
//    "children": [{"name": "Content", "components": [{"type": "RectTransform", "sizeDelta": [140, 520]}]}]}
//
// The view is this object's RectTransform, the content its first child's; the view's size
// when the object is created is its collapsed size. Nothing else may size the view while
// this drives it (there is no aspect-ratio fitter on our widgets to switch off).
#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"
#include "platform/core/Routine.h"

class Button;
class RectTransform;

namespace SharedUI {

class ExpandController : public Behaviour {
    COFFEE_COMPONENT(ExpandController, Behaviour)

    Ref<Button> mainBtn;        ///< empty in data: the Button on this object
    bool isExpanded = false;
    Ref<RectTransform> view;     ///< own rectangle, resized
    Ref<RectTransform> content;  ///< first child's rectangle: the expanded size
    Vec2 defaultSizeDelta;       ///< canvas units, the view's collapsed size
    float dt = 0;                ///< progress, 0 = collapsed .. 1 = expanded
    float speed = 1;             ///< progress per second, > 0
    Wait::EndOfFrame waitForEndOfFrame;

    void OnMainBtn();

    void Awake() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    Routine Animate();
    void SetViewSize(float progress);
    RoutineHandle animation_;
};

}  // namespace SharedUI
