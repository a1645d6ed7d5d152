/*
 * Passes each switch straight to the preference store under its own key, with on as the default
 * for reads.
 */
#include "ui/SharedUI/Settings.h"

#include "platform/prefs/Prefs.h"

namespace SharedUI {

bool Settings::IsVibrationOn() { return Prefs::GetBool(VibrationKey, true); }
void Settings::SetVibrationOn(bool on) { Prefs::SetBool(VibrationKey, on); }
bool Settings::IsSFXOn() { return Prefs::GetBool(SFXKey, true); }
void Settings::SetSFXOn(bool on) { Prefs::SetBool(SFXKey, on); }

}  // namespace SharedUI
