// Screenshots of the real executable's window, taken without any display the way CI and
// designers take them: `coffee-idle --screenshot shot.png --at 1`.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/render/RenderImage.h"
#include "support/RunGame.h"

namespace fs = std::filesystem;

namespace {

// No X server and no sound card, whatever the machine running the tests has.
GameRun Exec(const std::string& args) {
    return RunGame(args, "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy");
}

// Runs the executable the same way and gives back the most memory it held at once, in
// megabytes (its peak resident set), or -1 when it did not run to a clean end.
long PeakMegabytes(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "SDL_VIDEODRIVER",
                                    "SDL_AUDIODRIVER=dummy", COFFEE_EXE};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    int spawned = posix_spawnp(&pid, "env", &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0) return -1;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return usage.ru_maxrss / 1024;  // kilobytes on Linux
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

TEST_F(ScreenshotTest, ALateShotNeedsNoMoreMemoryThanAnEarlyOne) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer holds on to freed memory, so peaks say nothing here";
#endif
    // Nothing shows an offscreen window's frames; they must not pile up waiting for it.
    const std::string prefs = (tmp / "prefs.db").string();
    long early = PeakMegabytes({"--screenshot", (tmp / "early.png").string(), "--at", "0.5", "--prefs", prefs});
    long late = PeakMegabytes({"--screenshot", (tmp / "late.png").string(), "--at", "6", "--prefs", prefs});
    ASSERT_GT(early, 0);
    ASSERT_GT(late, 0);
    EXPECT_LE(late, early + 24) << "peak memory " << early << " MB at 0.5 s, " << late << " MB at 6 s";
}
