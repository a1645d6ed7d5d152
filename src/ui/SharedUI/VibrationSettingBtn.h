#pragma once
// The shared panel's vibration switch (stored flag "vibration"); pulses need it on as well
// as the gear menu's switch.
//
//   {"type": "VibrationSettingBtn", "image": {"ref": "vibration_icon"},
//    "vibrateOnSprite": "icon_vibrate_on", "vibrateOffSprite": "icon_vibrate_off"}
// with its Button's "onClick" bound to this component's "OnClick".
#include "ui/SharedUI/SettingToggleBtn.h"

namespace SharedUI {

class VibrationSettingBtn : public SettingToggleBtn {
    COFFEE_COMPONENT(VibrationSettingBtn, SettingToggleBtn)

    Sprite vibrateOnSprite;
    Sprite vibrateOffSprite;

protected:
    bool Flag() const override;
    void SetFlag(bool on) const override;
    const Sprite& OnSprite() const override { return vibrateOnSprite; }
    const Sprite& OffSprite() const override { return vibrateOffSprite; }
};

}  // namespace SharedUI
