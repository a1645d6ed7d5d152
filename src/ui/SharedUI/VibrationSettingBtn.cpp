/*
 * Ties the base class's toggle to the shared vibration flag through Settings. The gear menu stores
 * its own switch under a different key, so a tap here leaves that one unchanged.
 */
#include "ui/SharedUI/VibrationSettingBtn.h"

#include "platform/data/Reflection.h"
#include "ui/SharedUI/Settings.h"

namespace SharedUI {

REGISTER_COMPONENT(VibrationSettingBtn)
void VibrationSettingBtn::Reflect(TypeBuilder<VibrationSettingBtn>& t) {
    t.Field("vibrateOnSprite", &VibrationSettingBtn::vibrateOnSprite)
        .Field("vibrateOffSprite", &VibrationSettingBtn::vibrateOffSprite);
}

bool VibrationSettingBtn::Flag() const { return Settings::IsVibrationOn(); }
void VibrationSettingBtn::SetFlag(bool on) const { Settings::SetVibrationOn(on); }

}  // namespace SharedUI
