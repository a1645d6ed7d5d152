/*
 * Passes each pointer callback on to the matching bindable event, with the event data unchanged.
 * The component and the event's field name go along with each Invoke, so these strings should
 * follow the names registered in Reflect.
 */
#include "platform/ui/PointerEvents.h"

REGISTER_COMPONENT(PointerEvents)

void PointerEvents::Reflect(TypeBuilder<PointerEvents>& t) {
    t.Field("pointerDown", &PointerEvents::pointerDown)
        .Field("pointerUp", &PointerEvents::pointerUp)
        .Field("drag", &PointerEvents::drag)
        .Field("pointerClick", &PointerEvents::pointerClick);
}

void PointerEvents::OnPointerDown(const PointerEventData& e) { pointerDown.Invoke(this, "pointerDown", e); }
void PointerEvents::OnPointerUp(const PointerEventData& e) { pointerUp.Invoke(this, "pointerUp", e); }
void PointerEvents::OnPointerClick(const PointerEventData& e) { pointerClick.Invoke(this, "pointerClick", e); }
void PointerEvents::OnDrag(const PointerEventData& e) { drag.Invoke(this, "drag", e); }
