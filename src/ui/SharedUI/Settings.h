#pragma once
// The shared settings panel's two stored switches. Nothing is cached: every read goes to
// the preference store, so a button, the sound player and the vibration layer always
// agree with what was last tapped.
#include <string>

namespace SharedUI {

class Settings {
public:
    static constexpr const char* VibrationKey = "vibration";
    static constexpr const char* SFXKey = "sfx";

    /// Stored flag "vibration"; on when never set.
    static bool IsVibrationOn();
    static void SetVibrationOn(bool on);
    /// Stored flag "sfx"; on when never set.
    static bool IsSFXOn();
    static void SetSFXOn(bool on);
};

}  // namespace SharedUI
