/*
 * Turns pointer events into clicks and tints a graphic to match the button's state. A press arms
 * the button in `pressed_`, and a click fires onClick only if it is armed and still interactable.
 * RefreshTint compares the wanted colour with the last one shown and starts a fade only when they
 * differ.
 */
#include "platform/ui/Button.h"

#include "platform/core/GameObject.h"
#include "platform/ui/UiService.h"

REGISTER_COMPONENT(Button)

void Button::Reflect(TypeBuilder<Button>& t) {
    t.Field("interactable", &Button::interactable)
        .Field("targetGraphic", &Button::targetGraphic)
        .Field("normalColor", &Button::normalColor)
        .Field("pressedColor", &Button::pressedColor)
        .Field("disabledColor", &Button::disabledColor)
        .Field("fadeDuration", &Button::fadeDuration)
        .Field("onClick", &Button::onClick);
    t.Validate([](Button& b, ReadContext& ctx) {
        if (!(b.fadeDuration >= 0))
            ctx.Problem("Button fadeDuration must not be negative, got " + std::to_string(b.fadeDuration));
    });
}

bool Button::IsPressed() const { return pressed_ && UiService::IsHeldOver(gameObject()); }

Graphic* Button::TintedGraphic() const {
    if (Graphic* g = targetGraphic.Get()) return g;
    return GetComponent<Graphic>();
}

Color Button::StateColor() const {
    if (!interactable) return disabledColor;
    return IsPressed() ? pressedColor : normalColor;
}

void Button::RefreshTint() {
    Graphic* g = TintedGraphic();
    if (tinted_.Get() != g) {
        // The graphic changed, so the old one gets its plain colour back before being forgotten.
        if (Graphic* old = tinted_.Get()) old->CrossFadeTint(Color::White(), 0);
        tinted_ = g;
        tintShown_ = false;
    }
    if (!g) return;
    Color want = StateColor();
    if (tintShown_ && want == shownTint_) return;
    // The first look after enabling shows at once; changes after that fade.
    g->CrossFadeTint(want, tintShown_ ? fadeDuration : 0.0f);
    shownTint_ = want;
    tintShown_ = true;
}

void Button::OnPointerDown(const PointerEventData&) { pressed_ = interactable; }

// `pressed_` stays set here because OnPointerClick needs it and clears it.
void Button::OnPointerUp(const PointerEventData&) {}

void Button::OnPointerClick(const PointerEventData&) {
    bool armed = pressed_;
    // Cleared before the handlers run, so they already see the button as not pressed.
    pressed_ = false;
    if (armed && interactable) onClick.Invoke(this, "onClick");
}

void Button::OnEnable() {
    tintShown_ = false;
    UiService::Get().Add(*this);
}

void Button::OnDisable() {
    pressed_ = false;
    if (Graphic* g = tinted_.Get()) g->CrossFadeTint(Color::White(), 0);
    tinted_ = nullptr;
    tintShown_ = false;
    // Find is used so that switching off does not create a service just to leave it.
    if (auto* s = UiService::Find()) s->Remove(*this);
}

void Button::OnDestroy() {
    if (auto* s = UiService::Find()) s->Remove(*this);
}
