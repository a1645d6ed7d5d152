#pragma once
// The shared panel's sound-effects switch (stored flag "sfx").
//
//   {"type": "SFXSettingBtn", "image": {"ref": "sfx_icon"},
//    "sfxOnSprite": "icon_sound_on", "sfxOffSprite": "icon_sound_off"}
// with its Button's "onClick" bound to this component's "OnClick".
#include "ui/SharedUI/SettingToggleBtn.h"

namespace SharedUI {

class SFXSettingBtn : public SettingToggleBtn {
    COFFEE_COMPONENT(SFXSettingBtn, SettingToggleBtn)

    Sprite sfxOnSprite;
    Sprite sfxOffSprite;

protected:
    bool Flag() const override;
    void SetFlag(bool on) const override;
    const Sprite& OnSprite() const override { return sfxOnSprite; }
    const Sprite& OffSprite() const override { return sfxOffSprite; }
};

}  // namespace SharedUI
