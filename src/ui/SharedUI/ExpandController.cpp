/*
 * Moves one progress value, dt, between 0 and 1 in a routine and sizes the view by it. Awake finds
 * the rectangles and binds the button, a tap starts the routine in the other direction, and
 * disabling puts the panel back to collapsed. dt outlives each routine, which lets the next one
 * carry on from the present size.
 */
#include "ui/SharedUI/ExpandController.h"

#include <algorithm>
#include <string>

#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/data/Reflection.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"

namespace SharedUI {

REGISTER_COMPONENT(ExpandController)
void ExpandController::Reflect(TypeBuilder<ExpandController>& t) {
    t.Field("mainBtn", &ExpandController::mainBtn).Field("speed", &ExpandController::speed);
    t.Method("OnMainBtn", &ExpandController::OnMainBtn);
    t.Validate([](ExpandController& e, ReadContext& ctx) {
        // At 0 the panel would stay half open for ever.
        if (!(e.speed > 0)) ctx.Problem("speed must be above 0, got " + std::to_string(e.speed));
    });
}

void ExpandController::Awake() {
    view = GetComponent<RectTransform>();
    Transform* first = transform()->ChildCount() > 0 ? transform()->GetChild(0) : nullptr;
    content = first ? first->gameObject()->GetComponent<RectTransform>() : nullptr;
    if (!mainBtn) mainBtn = GetComponent<Button>();
    if (!view || !content)
        Log::Error("ExpandController '" + Name() + "': needs a RectTransform on itself and on its first child");
    if (view) defaultSizeDelta = view->sizeDelta;
    if (mainBtn)
        mainBtn->onClick.AddListener(Delegate<>(this, &ExpandController::OnMainBtn));
    else
        Log::Error("ExpandController '" + Name() + "': no button to open it with");
}

void ExpandController::OnDestroy() {
    if (mainBtn) mainBtn->onClick.RemoveListener(Delegate<>(this, &ExpandController::OnMainBtn));
}

void ExpandController::OnMainBtn() {
    if (!IsActiveAndEnabled() || !view || !content) return;
    // Two routines at once would both move dt, so the running one ends first.
    StopRoutine(animation_);
    animation_ = StartRoutine(Animate());
}

Routine ExpandController::Animate() {
    isExpanded = !isExpanded;
    // A run ends when dt steps past either end: at speed 4 and 0.1 s frames it goes 0, 0.4, 0.8,
    // 1.2, and the clamp after the loop makes that exactly 1.
    while (dt >= 0 && dt <= 1) {
        SetViewSize(std::clamp(dt, 0.0f, 1.0f));
        dt += speed * Time::DeltaTime() * (isExpanded ? 1.0f : -1.0f);
        co_await waitForEndOfFrame;
    }
    dt = std::clamp(dt, 0.0f, 1.0f);
    SetViewSize(dt);
}

void ExpandController::SetViewSize(float progress) {
    if (!view || !content) return;
    // Linear between the two sizes: a height of 140 collapsed and 520 for the content gives 330 at
    // progress 0.5. The content's size is read at each step, so a change to it during the
    // animation is followed.
    view->sizeDelta = defaultSizeDelta + (content->sizeDelta - defaultSizeDelta) * progress;
}

void ExpandController::OnDisable() {
    StopRoutine(animation_);
    isExpanded = false;
    dt = 0;
    if (view) view->sizeDelta = defaultSizeDelta;
}

}  // namespace SharedUI
