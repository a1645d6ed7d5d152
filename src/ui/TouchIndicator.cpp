/*
 * Puts a marker at a viewport point and takes it away again, through an animator when there is
 * one. Show activates the object and sets both anchors to the point. Hide then only clears the
 * animator's flag, and the object stays active until OnHideAnimationFinished is called; without an
 * animator Hide calls that itself.
 */
#include "ui/TouchIndicator.h"

#include "platform/anim/Animator.h"
#include "platform/core/Log.h"
#include "platform/data/Reflection.h"
#include "platform/ui/RectTransform.h"

REGISTER_COMPONENT(TouchIndicator)
void TouchIndicator::Reflect(TypeBuilder<TouchIndicator>& t) {
    t.Method("Hide", &TouchIndicator::Hide).Method("OnHideAnimationFinished", &TouchIndicator::OnHideAnimationFinished);
    t.Validate([](TouchIndicator& i, ReadContext& ctx) {
        if (!i.GetComponent<RectTransform>())
            ctx.Problem("'" + i.Name() + "' (TouchIndicator): needs a RectTransform on its own object");
    });
}

void TouchIndicator::Awake() {
    rect = GetComponent<RectTransform>();
    animator = GetComponent<Animator>();
    if (!rect) Log::Error("'" + gameObject()->Path() + "' (TouchIndicator): no RectTransform; it cannot follow a touch");
}

void TouchIndicator::Start() {
    // With no offset the marker sits right on its anchors, which Show moves to the touch.
    if (rect) rect->anchoredPosition = {0, 0};
}

bool TouchIndicator::IsUsable() const {
    // An inactive marker is free to use. An active one with its flag cleared, as while the hide
    // animation runs, is not.
    if (!gameObject()->ActiveSelf()) return true;
    return animator ? animator->GetBool(ShownParameter) : true;
}

void TouchIndicator::Show(Vec2 viewportPoint) {
    gameObject()->SetActive(true);
    if (animator) animator->SetBool(ShownParameter, true);
    if (rect) {
        rect->anchorMin = viewportPoint;
        rect->anchorMax = viewportPoint;
    }
}

void TouchIndicator::Hide() {
    if (!gameObject()->ActiveSelf()) return;
    if (animator) animator->SetBool(ShownParameter, false);
    else OnHideAnimationFinished();
}

void TouchIndicator::OnHideAnimationFinished() { gameObject()->SetActive(false); }
