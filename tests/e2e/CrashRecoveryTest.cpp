// A game killed without a quit (a crash, a power cut, a phone ending the app) loses at most
// the seconds since the last autosave. The real default level is played by the bot in a
// child process on a real store file, and the child is killed with SIGKILL right after an
// autosave a minute in; the store it leaves behind must hold what the game held then, and
// a new start from it must come back with that minute's wallet.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "customers/UIManager.h"
#include "frame/LevelLoad.h"
#include "platform/app/Engine.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/prefs/Prefs.h"
#include "support/EngineTest.h"

namespace fs = std::filesystem;

namespace {

constexpr double kPlaySeconds = 60;
// Money that reaches the wallet half-way, as collected notes would, so the minute's wallet
// differs from a new player's whatever the bot manages on the level of the day.
constexpr int kEarned = 250;

// Every stored key and its value, a line each.
std::string StoredKeys() {
    std::string out;
    for (const auto& [key, value] : Prefs::All()) out += key + " = " + std::to_string(value) + "\n";
    return out;
}

// Plays until the first autosave after kPlaySeconds, writes to `report` the wallet (with
// the money still flying to it) on one line and then StoredKeys, and is killed. Runs in
// the child; never returns.
[[noreturn]] void PlayAndDie(const std::string& store, int report) {
    Prefs::OpenFile(store);
    Random::Seed(7);
    Engine::SetAutoplay(true);
    if (!Engine::Open(COFFEE_SOURCE_LEVELS) || !Engine::Start(0)) _exit(3);
    bool saved = false;
    LevelLoad::OnPermanantSaveData.Add(Delegate<>::Bind(nullptr, [&] { saved = true; }));
    const long lastFrame = long((kPlaySeconds + 60) / Engine::kHeadlessFrameTime);
    const long earnFrame = long(kPlaySeconds / 2 / Engine::kHeadlessFrameTime);
    for (long frame = 0;; ++frame) {
        if (frame > lastFrame) _exit(4);  // no autosave came
        if (frame == earnFrame && UIManager::Instance) UIManager::Instance->AddCash(kEarned);
        saved = false;
        Engine::Frame(Engine::kHeadlessFrameTime);
        if (saved && Time::GameTimeExact() >= kPlaySeconds) break;
    }
    UIManager* hud = UIManager::Instance.Get();
    if (!hud) _exit(5);
    const std::string text = std::to_string(int64_t(hud->CoinAmount) + hud->CashInFlight) + "\n" + StoredKeys();
    if (write(report, text.data(), text.size()) != ssize_t(text.size())) _exit(6);
    raise(SIGKILL);
    _exit(7);
}

class CrashRecoveryTest : public EngineTest {
protected:
    fs::path tmp;
    void SetUp() override {
        EngineTest::SetUp();
        char t[] = "/tmp/coffee-crash-XXXXXX";
        tmp = mkdtemp(t);
    }
    void TearDown() override {
        Engine::Shutdown();
        Engine::SetAutoplay(false);
        Input::Reset();
        Prefs::UseMemory();
        EngineTest::TearDown();
        fs::remove_all(tmp);
    }
};

TEST_F(CrashRecoveryTest, AGameKilledAfterAMinuteComesBackWithThatMinutesProgress) {
    const std::string store = (tmp / "prefs.db").string();
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        PlayAndDie(store, fds[1]);
    }
    close(fds[1]);
    std::string held;
    char buffer[4096];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) held.append(buffer, size_t(n));
    close(fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the child ended otherwise: " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);

    const size_t lineEnd = held.find('\n');
    ASSERT_NE(lineEnd, std::string::npos) << "no report from the child";
    const std::string wallet = held.substr(0, lineEnd), keys = held.substr(lineEnd + 1);
    // The wallet is written only by the save events, and nothing but the autosave raised
    // them: without it a killed game leaves no wallet at all.
    ASSERT_NE(keys.find("PlayerCashAmount = " + wallet + "\n"), std::string::npos) << held;
    EXPECT_NE(wallet, "0") << "the minute's money is in the wallet";

    ASSERT_TRUE(Prefs::OpenFile(store));
    EXPECT_EQ(StoredKeys(), keys) << "the store holds exactly what the game held when it was killed";

    Input::Reset();
    ASSERT_TRUE(Engine::Open(COFFEE_SOURCE_LEVELS)) << Engine::Problems()[0];
    ASSERT_TRUE(Engine::Start(0));
    for (int i = 0; i < 3; ++i) Engine::Frame(Engine::kHeadlessFrameTime);
    UIManager* hud = UIManager::Instance.Get();
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(std::to_string(hud->CoinAmount), wallet);
}

}  // namespace
