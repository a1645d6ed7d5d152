#pragma once
// The level ring: the current and the next level number either side of a ring that eases
// toward its target fill. The first one made stays across level changes; later copies
// remove themselves.
//
//   {"type": "LevelProgress_Circle", "fillImage": {"ref": "ring"}, "num1_text": {"ref": "lvl"},
//    "num2_text": {"ref": "next_lvl"}}
#include "platform/core/Behaviour.h"

class Image;
class Text;

class LevelProgress_Circle : public Behaviour {
    COFFEE_COMPONENT(LevelProgress_Circle, Behaviour)

    static inline Ref<LevelProgress_Circle> instance;  ///< the surviving ring
    bool isTestNum = false;   ///< show testLevel instead of the number given to RefreshAll
    int testLevel = 0;
    Ref<Image> fillImage;     ///< the ring; its fill amount 0..1 is eased
    Ref<Text> num1_text;      ///< the current level
    Ref<Text> num2_text;      ///< the next level
    Color defaultColor = Color::White();
    float moveSpeed = 0.1f;   ///< kept for level data; the easing rate is fixed
    float perc_virtual = 0;   ///< target fill, 0..1

    // Shows level `levelNum` (or testLevel) and the next one, with the ring empty.
    void RefreshAll(int levelNum);
    // The same; the colour is not applied.
    void RefreshAll(int levelNum, Color fillColor);
    void Fill_Change(float perc);
    // One easing step: a tenth of the way to the target.
    void Fill_move();

    void Awake() override;
    void Update() override;
};
