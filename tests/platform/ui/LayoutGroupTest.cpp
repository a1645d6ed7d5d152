// Strips of tabs: children line up left to right, without gaps when one is switched off.
#include "platform/ui/Canvas.h"
#include "platform/ui/HorizontalLayoutGroup.h"
#include "platform/ui/RectTransform.h"
#include "support/EngineTest.h"

namespace {

class LayoutGroupTest : public EngineTest {};

// The object gets its RectTransform here and only its size is set, so the x positions and anchors
// checked later come from the layout group.
RectTransform* Widget(const std::string& name, Transform* parent, Vec2 size) {
    GameObject* go = GameObject::Create(name, parent);
    auto* rt = go->AddComponent<RectTransform>();
    rt->sizeDelta = size;
    return rt;
}

TEST_F(LayoutGroupTest, ChildrenLineUpFromTheLeftAndCloseGaps) {
    GameObject* canvas = GameObject::Create("Canvas");
    canvas->AddComponent<Canvas>();
    RectTransform* strip = Widget("Strip", canvas->transform(), {600, 100});
    auto* group = strip->gameObject()->AddComponent<HorizontalLayoutGroup>();
    group->spacing = 10;
    group->padding = {20, 0, 5, 5};
    RectTransform* a = Widget("A", strip->transform(), {100, 80});
    RectTransform* b = Widget("B", strip->transform(), {50, 80});
    RectTransform* c = Widget("C", strip->transform(), {70, 80});
    Frames(1);
    // Left padding 20 starts the row. B follows A's width and one spacing, 20 + 100 + 10 = 130,
    // and C is at 130 + 50 + 10 = 190.
    EXPECT_EQ(a->anchoredPosition.x, 20.0f);
    EXPECT_EQ(b->anchoredPosition.x, 130.0f);
    EXPECT_EQ(c->anchoredPosition.x, 190.0f);
    EXPECT_FLOAT_EQ(group->PreferredWidth(), 20 + 100 + 10 + 50 + 10 + 70);
    EXPECT_EQ(a->anchorMin, Vec2(0, 0.5f));

    b->gameObject()->SetActive(false);  // a tab that goes away leaves no hole
    Frames(1);
    // C takes over B's old place, 20 + 100 + 10: an inactive child gives up its spacing as well as
    // its width.
    EXPECT_EQ(c->anchoredPosition.x, 130.0f);

    group->childAlignment = LayoutAlignment::UpperLeft;
    // Called directly, so the new alignment shows without running a frame. The top padding of 5
    // becomes -5 because y grows upwards.
    group->Arrange();
    EXPECT_EQ(a->anchorMin, Vec2(0, 1));
    EXPECT_EQ(a->anchoredPosition.y, -5.0f);
}

}  // namespace
