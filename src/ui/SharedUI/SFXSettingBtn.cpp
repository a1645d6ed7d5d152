/*
 * Ties the base class's toggle to the stored sound-effects flag: both overrides go straight to
 * Settings, so no copy of the flag is kept here.
 */
#include "ui/SharedUI/SFXSettingBtn.h"

#include "platform/data/Reflection.h"
#include "ui/SharedUI/Settings.h"

namespace SharedUI {

REGISTER_COMPONENT(SFXSettingBtn)
void SFXSettingBtn::Reflect(TypeBuilder<SFXSettingBtn>& t) {
    t.Field("sfxOnSprite", &SFXSettingBtn::sfxOnSprite).Field("sfxOffSprite", &SFXSettingBtn::sfxOffSprite);
}

bool SFXSettingBtn::Flag() const { return Settings::IsSFXOn(); }
void SFXSettingBtn::SetFlag(bool on) const { Settings::SetSFXOn(on); }

}  // namespace SharedUI
