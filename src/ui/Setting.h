#pragma once
// The in-game gear menu: opens and closes with its own animation and holds the vibration
// toggle that every haptic pulse obeys (with the shared panel's switch, see Vibration).
//
//   {"type": "Setting", "VibrationIcon": {"ref": "vibrate_icon"},
//    "VibrateOn": "icon_vibrate_on", "VibrateOff": "icon_vibrate_off", "Anim": {"ref": "menu"}}
//
// The gear button binds "OnGearClick", the toggle "OnVibrateClick". Escape closes the open
// menu.
#include "platform/core/Behaviour.h"
#include "platform/render/Sprite.h"

class Image;
class ClipPlayer;

class Setting : public Behaviour {
    COFFEE_COMPONENT(Setting, Behaviour)

    Ref<Image> VibrationIcon;  ///< shows VibrateOn or VibrateOff
    Sprite VibrateOff;
    Sprite VibrateOn;
    Ref<ClipPlayer> Anim;      ///< has the clips "Setting_Open" and "Setting_Close"
    bool IsOpen = false;

    /// The switch every pulse obeys. On until a gear menu has read the store, so a level
    /// without one still buzzes as a new player's would.
    static inline bool IsVibrating = true;
    static constexpr const char* VibrationKey = "Vibrate";

    void OnGearClick();
    void OnVibrateClick();

    void Awake() override;
    void Update() override;

private:
    void ShowIcon();
};
