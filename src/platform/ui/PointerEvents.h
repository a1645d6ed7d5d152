#pragma once
// Pointer bindings on any widget: the touch surface behind the HUD uses it to hand presses,
// drags and releases to the game.
//
//   {"type": "PointerEvents",
//    "pointerDown": [{"target": {"ref": "player"}, "method": "TouchDown"}],
//    "pointerUp": [{"target": {"ref": "player"}, "method": "TouchUp"}],
//    "drag": [{"target": {"ref": "player"}, "method": "TouchDrag"}]}
//
// The object needs a raycast target graphic (often an Image with alpha 0) for the pointer
// to find it. Drags arrive every frame the held pointer moved; the release comes wherever
// the pointer is let go; pointerClick only when it is let go over the widget again.
#include "platform/core/Component.h"
#include "platform/data/Reflection.h"
#include "platform/ui/IPointerHandler.h"
#include "platform/ui/UiEvent.h"

class PointerEvents : public Component, public IPointerHandler {
    COFFEE_COMPONENT(PointerEvents, Component)

    UiEvent<const PointerEventData&> pointerDown;
    UiEvent<const PointerEventData&> pointerUp;
    UiEvent<const PointerEventData&> drag;
    UiEvent<const PointerEventData&> pointerClick;

    void OnPointerDown(const PointerEventData& e) override;
    void OnPointerUp(const PointerEventData& e) override;
    void OnPointerClick(const PointerEventData& e) override;
    void OnDrag(const PointerEventData& e) override;
};
