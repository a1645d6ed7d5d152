/*
 * Shows a level number, its successor and a ring that fills gradually. Awake keeps a single
 * instance, RefreshAll resets the numbers and the ring, and Fill_Change only stores a target in
 * perc_virtual. Update then moves the ring toward that target through Fill_move.
 */
#include "ui/LevelProgress_Circle.h"

#include <string>

#include "platform/core/World.h"
#include "platform/data/Reflection.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace {
// Share of the remaining way the ring closes each frame.
constexpr float kEasePerFrame = 0.1f;
}  // namespace

REGISTER_COMPONENT(LevelProgress_Circle)
void LevelProgress_Circle::Reflect(TypeBuilder<LevelProgress_Circle>& t) {
    t.Field("isTestNum", &LevelProgress_Circle::isTestNum)
        .Field("testLevel", &LevelProgress_Circle::testLevel)
        .Field("fillImage", &LevelProgress_Circle::fillImage)
        .Field("num1_text", &LevelProgress_Circle::num1_text)
        .Field("num2_text", &LevelProgress_Circle::num2_text)
        .Field("defaultColor", &LevelProgress_Circle::defaultColor)
        .Field("moveSpeed", &LevelProgress_Circle::moveSpeed)
        .Field("perc_virtual", &LevelProgress_Circle::perc_virtual);
    // RefreshAll is overloaded, so the cast picks the version that takes only the number.
    t.Method("RefreshAll", static_cast<void (LevelProgress_Circle::*)(int)>(&LevelProgress_Circle::RefreshAll))
        .Method("Fill_Change", &LevelProgress_Circle::Fill_Change)
        .Method("Fill_move", &LevelProgress_Circle::Fill_move);
}

void LevelProgress_Circle::Awake() {
    // A later copy returns before touching instance, so the first ring stays registered.
    if (instance && instance.Get() != this) {
        GameObject::Destroy(gameObject());
        return;
    }
    instance = this;
    SceneManager::DontDestroyOnLoad(gameObject());
}

void LevelProgress_Circle::RefreshAll(int levelNum) {
    const int n = isTestNum ? testLevel : levelNum;
    if (num1_text) num1_text->text = std::to_string(n);
    if (num2_text) num2_text->text = std::to_string(n + 1);
    if (fillImage) fillImage->fillAmount = 0;
    // The target is cleared along with the fill, otherwise the next Update would start easing back
    // to the old level's value.
    perc_virtual = 0;
}

void LevelProgress_Circle::RefreshAll(int levelNum, Color) { RefreshAll(levelNum); }

void LevelProgress_Circle::Fill_Change(float perc) { perc_virtual = perc; }

void LevelProgress_Circle::Fill_move() {
    // The step shrinks with the remaining distance: from 0 toward 1 the fill goes 0.1, 0.19,
    // 0.271.
    if (fillImage) fillImage->fillAmount += (perc_virtual - fillImage->fillAmount) * kEasePerFrame;
}

void LevelProgress_Circle::Update() { Fill_move(); }
