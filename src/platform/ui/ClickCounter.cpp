/*
 * Each call of Clicked raises the count, then writes it to the label, the target's name and
 * position, and the log. Label and target are looked up again on every click, and an empty one is
 * skipped.
 */
#include "platform/ui/ClickCounter.h"

#include "platform/core/Log.h"

REGISTER_COMPONENT(ClickCounter)

void ClickCounter::Reflect(TypeBuilder<ClickCounter>& t) {
    t.Field("label", &ClickCounter::label).Field("target", &ClickCounter::target).Field("moveBy", &ClickCounter::moveBy);
    t.Method("Clicked", &ClickCounter::Clicked);
}

void ClickCounter::Clicked() {
    ++clicks;
    if (Text* l = label.Get()) l->text = "Clicks: " + std::to_string(clicks);
    if (GameObject* go = target.Get()) {
        // Kept from the first click, so the names run "marker x1", "marker x2" and not "marker x1
        // x2".
        if (baseName_.empty()) baseName_ = go->Name();
        go->SetName(baseName_ + " x" + std::to_string(clicks));
        go->transform()->SetLocalPosition(go->transform()->LocalPosition() + moveBy);
    }
    Log::Info("click " + std::to_string(clicks) + " on '" + Name() + "'");
}
