#pragma once
// Makes a floating panel answer the player's approach: it grows as the player comes
// closer (scale mode), or pops up within one distance and hides beyond a larger one
// (popup mode, with hysteresis so it does not flicker at the edge).
//
//   {"type": "PanelScaler", "CenterPoint": {"ref": "area"}, "MaxRadious": 4,
//    "SizeIncreaseAmount": 0.4, "SizeCurve": [[0, 0], [1, 1]]}
//   {"type": "PanelScaler", "CenterPoint": {"ref": "table"}, "PopupMode": true,
//    "MinMaxRange": [3, 5]}
//
// In popup mode the object's ClipPlayer needs the clips "TableOrder_pop" and
// "TableOrder_hide".
#include "platform/core/Behaviour.h"
#include "platform/core/Curve.h"

class ClipPlayer;

class PanelScaler : public Behaviour {
    COFFEE_COMPONENT(PanelScaler, Behaviour)

    Ref<Transform> CenterPoint;    ///< distances are measured from here
    float MaxRadious = 0;          ///< metres within which the panel grows, > 0 in scale mode
    float SizeIncreaseAmount = 0;  ///< extra scale at full closeness (scale 1 + this)
    Curve SizeCurve;               ///< closeness 0 (at the radius) .. 1 (at the centre) -> share of the increase
    Ref<Transform> Target;         ///< the player's node, taken when it starts
    bool PopupMode = false;        ///< pop up and hide instead of scaling
    Vec2 MinMaxRange;              ///< metres: (show within, hide beyond), x <= y
    bool IsPoped = false;          ///< shown, in popup mode
    Ref<ClipPlayer> Anim;          ///< the object's own clip player, taken when it starts in popup mode

    void Start() override;
    void Update() override;
};
