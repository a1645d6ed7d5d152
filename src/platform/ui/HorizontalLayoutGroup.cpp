/*
 * Walks the children in hierarchy order with a running x, writing anchors, pivot and position into
 * each active one that has a RectTransform. PreferredWidth adds up the same children without
 * moving them, so the two must keep the same skip rules and width formula.
 */
#include "platform/ui/HorizontalLayoutGroup.h"

#include "platform/core/GameObject.h"
#include "platform/data/Reflection.h"
#include "platform/ui/RectTransform.h"

REGISTER_COMPONENT(HorizontalLayoutGroup)
void HorizontalLayoutGroup::Reflect(TypeBuilder<HorizontalLayoutGroup>& t) {
    t.Field("spacing", &HorizontalLayoutGroup::spacing)
        .Field("padding", &HorizontalLayoutGroup::padding)
        .Field("childAlignment", &HorizontalLayoutGroup::childAlignment);
    t.Method("Arrange", &HorizontalLayoutGroup::Arrange);
}

void HorizontalLayoutGroup::Arrange() {
    float x = padding.x;  // left
    // Centred children shift by half the difference of bottom and top padding: top 8 and bottom 20
    // lift them by 6, the middle of the space left.
    float anchorY = 0.5f, pivotY = 0.5f, offsetY = (padding.w - padding.z) * 0.5f;
    if (childAlignment == LayoutAlignment::UpperLeft) {
        anchorY = pivotY = 1.0f;
        offsetY = -padding.z;
    } else if (childAlignment == LayoutAlignment::LowerLeft) {
        anchorY = pivotY = 0.0f;
        offsetY = padding.w;
    }
    for (Transform* child : transform()->Children()) {
        GameObject* go = child->gameObject();
        if (!go->ActiveSelf()) continue;
        auto* rt = go->GetComponent<RectTransform>();
        if (!rt) continue;
        // Equal anchors span nothing, so sizeDelta is the child's whole size, which the advance
        // below relies on.
        rt->anchorMin = rt->anchorMax = {0.0f, anchorY};
        rt->pivot = {0.0f, pivotY};
        rt->anchoredPosition = {x, offsetY};
        // The pivot is on the left edge, so a scaled child grows only rightwards. With left
        // padding 16, spacing 12 and a first child 100 wide, the second starts at 128.
        x += rt->sizeDelta.x * child->LocalScale().x + spacing;
    }
}

float HorizontalLayoutGroup::PreferredWidth() const {
    float w = padding.x + padding.y;
    int n = 0;
    for (Transform* child : transform()->Children()) {
        GameObject* go = child->gameObject();
        auto* rt = go->GetComponent<RectTransform>();
        if (!go->ActiveSelf() || !rt) continue;
        w += rt->sizeDelta.x * child->LocalScale().x;
        ++n;
    }
    return n > 1 ? w + spacing * float(n - 1) : w;
}
