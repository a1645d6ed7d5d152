// Screenshots of the real executable's window, taken without any display the way CI and
// designers take them: `coffee-idle --screenshot shot.png --at 1`.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/render/RenderImage.h"
#include "support/RunGame.h"

namespace fs = std::filesystem;

namespace {

// No X server and no sound card, whatever the machine running the tests has.
GameRun Exec(const std::string& args) {
    return RunGame(args, "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy");
}

std::string Bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class ScreenshotTest : public ::testing::Test {
protected:
    fs::path tmp;
    void SetUp() override {
        char t[] = "/tmp/coffee-shot-XXXXXX";
        tmp = mkdtemp(t);
    }
    void TearDown() override { fs::remove_all(tmp); }
    std::string Prefs() const { return " --prefs " + (tmp / "prefs.db").string(); }
};

}  // namespace

TEST_F(ScreenshotTest, TheDefaultLevelShowsItsWoodFloorInAPortraitShot) {
    const fs::path shot = tmp / "shot.png";
    GameRun r = Exec("--screenshot " + shot.string() + " --at 0.5" + Prefs());
    ASSERT_EQ(r.code, 0) << r.out;
    RenderImage img;
    ASSERT_TRUE(img.LoadPng(shot.string()));
    EXPECT_EQ(img.Width(), 540);
    EXPECT_EQ(img.Height(), 960);
    // Wood over most of the shot: warm (red over green over blue) and not the clear colour
    // (236, 214, 186) around the level. Sampled over a grid, so the player, the start
    // screen's dimming and its texts do not decide it.
    int wood = 0, samples = 0;
    for (int y = 60; y < 960; y += 120)
        for (int x = 30; x < 540; x += 60) {
            Rgba8 c = img.At(x, y);
            ++samples;
            bool clear = std::abs(c.r - 236) <= 2 && std::abs(c.g - 214) <= 2 && std::abs(c.b - 186) <= 2;
            if (c.r > c.g && c.g > c.b && c.r > 90 && !clear && c.a == 255) ++wood;
        }
    EXPECT_GT(wood, samples * 2 / 3) << wood << " of " << samples;
}

TEST_F(ScreenshotTest, TheSameShotComesOutTheSameAndAtTheWindowSize) {
    const fs::path a = tmp / "a.png", b = tmp / "b.png", small = tmp / "small.png";
    ASSERT_EQ(Exec("--screenshot " + a.string() + " --at 0.3" + Prefs()).code, 0);
    ASSERT_EQ(Exec("--screenshot " + b.string() + " --at 0.3" + Prefs()).code, 0);
    EXPECT_EQ(Bytes(a), Bytes(b)) << "fixed frame times make a screenshot repeatable";

    GameRun r = Exec("--window 270x480 --screenshot " + small.string() + " --at 0.3" + Prefs());
    ASSERT_EQ(r.code, 0) << r.out;
    RenderImage img;
    ASSERT_TRUE(img.LoadPng(small.string()));
    EXPECT_EQ(img.Width(), 270);
    EXPECT_EQ(img.Height(), 480);
}

TEST_F(ScreenshotTest, AShotThatCannotBeWrittenFailsTheRun) {
    GameRun r = Exec("--screenshot " + (tmp / "no" / "such" / "dir" / "shot.png").string() + " --at 0" + Prefs());
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_NE(r.out.find("shot.png"), std::string::npos) << r.out;
}
