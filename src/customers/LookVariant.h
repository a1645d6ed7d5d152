#pragma once
// Gives a pooled person or car a look of its own each time it comes out of its pool: every
// renderer listed takes one colour drawn from Colors, on its own material copy.
//
//   {"type": "LookVariant", "Renderers": [{"ref": "shirt"}, {"ref": "sleeve_l"}],
//    "Colors": ["#e76f51", "#2a9d8f", "#e9c46a"]}
//
// Several on one object vary independently (shirt, hair, trousers).
#include <vector>

#include "platform/core/Behaviour.h"

class MeshRenderer;

class LookVariant : public Behaviour {
    COFFEE_COMPONENT(LookVariant, Behaviour)

    std::vector<Ref<MeshRenderer>> Renderers;  ///< all take the same drawn colour
    std::vector<Color> Colors;                 ///< what to draw from, at least one

    /// The colour drawn last (index into Colors), -1 before the first.
    int Chosen = -1;

    void OnEnable() override;
};
