/*
 * Flips two switches, menu open and vibration on, and shows them through a clip and an icon. Awake
 * reads the vibration switch from the preference store into the static IsVibrating, and each tap
 * on the toggle writes both, so the two stay in step.
 */
#include "ui/Setting.h"

#include "platform/anim/ClipPlayer.h"
#include "platform/core/Log.h"
#include "platform/data/Reflection.h"
#include "platform/input/Input.h"
#include "platform/prefs/Prefs.h"
#include "platform/ui/Image.h"

REGISTER_COMPONENT(Setting)
void Setting::Reflect(TypeBuilder<Setting>& t) {
    t.Field("VibrationIcon", &Setting::VibrationIcon)
        .Field("VibrateOff", &Setting::VibrateOff)
        .Field("VibrateOn", &Setting::VibrateOn)
        .Field("Anim", &Setting::Anim);
    t.Method("OnGearClick", &Setting::OnGearClick);
    t.Method("OnVibrateClick", &Setting::OnVibrateClick);
}

void Setting::Awake() {
    IsOpen = false;
    // A key that was never stored reads as 1, so on; a stored value other than 1 counts as off.
    IsVibrating = Prefs::GetInt(VibrationKey, 1) == 1;
    ShowIcon();
}

void Setting::Update() {
    // This is the gear button's own toggle, so without the IsOpen test Escape would also open a
    // closed menu.
    if (IsOpen && Input::GetKeyDown(Key::Escape)) OnGearClick();
}

void Setting::OnGearClick() {
    IsOpen = !IsOpen;
    if (!Anim) {
        Log::Error("Setting '" + Name() + "': no Anim to play the menu's " + (IsOpen ? "opening" : "closing"));
        return;
    }
    Anim->Play(IsOpen ? "Setting_Open" : "Setting_Close");
}

void Setting::OnVibrateClick() {
    IsVibrating = !IsVibrating;
    Prefs::SetInt(VibrationKey, IsVibrating ? 1 : 0);
    ShowIcon();
}

void Setting::ShowIcon() {
    if (!VibrationIcon) {
        Log::Error("Setting '" + Name() + "': no VibrationIcon to show the vibration switch on");
        return;
    }
    VibrationIcon->sprite = IsVibrating ? VibrateOn : VibrateOff;
}
