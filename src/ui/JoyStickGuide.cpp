#include "ui/JoyStickGuide.h"

#include "platform/data/Reflection.h"
#include "platform/input/Input.h"
#include "platform/ui/RectTransform.h"
#include "player/JoyPad.h"

REGISTER_COMPONENT(JoyStickGuide)
void JoyStickGuide::Reflect(TypeBuilder<JoyStickGuide>& t) {
    t.Field("mousePos_ratio", &JoyStickGuide::mousePos_ratio)
        .Field("mousePad_start", &JoyStickGuide::mousePad_start)
        .Field("mousePad_current", &JoyStickGuide::mousePad_current);
    t.Method("Mouse_Down", &JoyStickGuide::Mouse_Down)
        .Method("Mouse_Hold", &JoyStickGuide::Mouse_Hold)
        .Method("Mouse_Up", &JoyStickGuide::Mouse_Up);
}

void JoyStickGuide::Mouse_Down() {
    mousePos_start = mousePos_last = mousePos_current = Vec3(Input::MousePosition(), 0);
    PlacePads();
}

void JoyStickGuide::Mouse_Hold() {
    mousePos_last = mousePos_current;
    mousePos_current = Vec3(Input::MousePosition(), 0);
    mousePos_distance = mousePos_current - mousePos_last;
    mousePos_Length = mousePos_current - mousePos_start;
    PlacePads();
}

void JoyStickGuide::Mouse_Up() {}

Vec3 JoyStickGuide::MouseMove_Length() const {
    const float width = float(Input::ScreenWidth());
    return {mousePos_ratio * mousePos_Length.x / width, 0, mousePos_ratio * mousePos_Length.y / width};
}

void JoyStickGuide::PlacePads() {
    PlacePad(mousePad_start.Get(), mousePos_start);
    PlacePad(mousePad_current.Get(), mousePos_current);
}

void JoyStickGuide::PlacePad(RectTransform* pad, Vec3 screenPoint) {
    if (!pad) return;
    const Vec3 half{float(Input::ScreenWidth() / 2), float(Input::ScreenHeight() / 2), 0};
    const Transform* parent = pad->transform()->Parent();
    const RectTransform* parentRect = parent ? parent->gameObject()->GetComponent<RectTransform>() : nullptr;
    const Vec3 origin = parentRect ? JoyPad::ScreenPosition(parentRect) : half;
    JoyPad::SetScreenPosition(pad, origin + (screenPoint - half));
}
