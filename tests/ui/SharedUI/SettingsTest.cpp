// The shared panel's stored switches: on for a new player, and only an exact 1 reads as on.
#include <gtest/gtest.h>

#include <functional>

#include "platform/prefs/Prefs.h"
#include "ui/SharedUI/Settings.h"

namespace {

using SharedUI::Settings;

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { Prefs::UseMemory(); }
    void TearDown() override { Prefs::UseMemory(); }
};

struct Flag {
    const char* key;
    std::function<bool()> get;
    std::function<void(bool)> set;
};
const Flag kFlags[] = {
    {"vibration", Settings::IsVibrationOn, Settings::SetVibrationOn},
    {"sfx", Settings::IsSFXOn, Settings::SetSFXOn},
};

TEST_F(SettingsTest, FlagsReadTheStoredIntegerWithTheOneRule) {
    for (const Flag& f : kFlags) {
        SCOPED_TRACE(f.key);
        Prefs::UseMemory();
        EXPECT_TRUE(f.get());  // a new player has both on
        EXPECT_FALSE(Prefs::HasKey(f.key));
        struct Stored {
            int value;
            bool on;
        };
        for (Stored s : {Stored{1, true}, Stored{0, false}, Stored{2, false}, Stored{-1, false}}) {
            Prefs::SetInt(f.key, s.value);
            EXPECT_EQ(f.get(), s.on) << "stored " << s.value;
        }
    }
}

TEST_F(SettingsTest, FlagsAreStoredAsOneAndZeroUnderTheirOwnKeys) {
    for (const Flag& f : kFlags) {
        SCOPED_TRACE(f.key);
        Prefs::UseMemory();
        f.set(false);
        EXPECT_EQ(Prefs::GetInt(f.key, 5), 0);
        EXPECT_FALSE(f.get());
        f.set(true);
        EXPECT_EQ(Prefs::GetInt(f.key, 5), 1);
        EXPECT_TRUE(f.get());
        // The keys differ from the gear menu's "Vibrate" and from each other.
        EXPECT_EQ(Prefs::All().size(), 1u);
    }
    Settings::SetSFXOn(false);
    EXPECT_TRUE(Settings::IsVibrationOn());
    EXPECT_FALSE(Prefs::HasKey("Vibrate"));
}

}  // namespace
