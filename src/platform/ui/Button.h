#pragma once
// A pressable widget: raises `onClick` when the pointer goes down on it and comes up over
// it again, and tints its target graphic for the pressed and disabled looks.
//
//   {"type": "Button", "interactable": true,
//    "onClick": [{"target": {"ref": "counter"}, "method": "Clicked"}],
//    "pressedColor": "#c8c8c8", "disabledColor": "#c8c8c880"}
//
// A button that is not interactable still covers what lies behind it (its image stays a
// raycast target) but ignores the pointer and shows `disabledColor`.
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/data/Reflection.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/IPointerHandler.h"
#include "platform/ui/UiEvent.h"

class Button : public Component, public IPointerHandler {
    COFFEE_COMPONENT(Button, Component)

    bool interactable = true;
    /// The graphic that shows the state; empty: the first Graphic on this object.
    Ref<Graphic> targetGraphic;
    Color normalColor = Color::White();
    Color pressedColor = Color::FromBytes(200, 200, 200);
    Color disabledColor = Color::FromBytes(200, 200, 200, 128);
    float fadeDuration = 0.1f;  ///< seconds a state change takes to show, >= 0

    UiEvent<> onClick;

    /// Held down by the pointer, which is still over it.
    bool IsPressed() const;
    /// The graphic that is tinted (targetGraphic, else the first on this object).
    Graphic* TintedGraphic() const;
    /// Brings the target's tint in line with the state; the UiService calls it every frame
    /// before drawing, so writing `interactable` directly shows too.
    void RefreshTint();

    void OnPointerDown(const PointerEventData& e) override;
    void OnPointerUp(const PointerEventData& e) override;
    void OnPointerClick(const PointerEventData& e) override;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    Color StateColor() const;
    bool pressed_ = false;      ///< went down on it while interactable, not yet up
    bool tintShown_ = false;    ///< a tint was applied since the last enable
    Color shownTint_;
    Ref<Graphic> tinted_;       ///< the graphic last tinted, to clear when it changes
};
