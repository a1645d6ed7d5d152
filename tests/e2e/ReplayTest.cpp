// Runs that repeat: the same seed ends in the same state, and a recorded run (headless, or in
// the window with the frame times a real window has) replays to the same state, headless or
// in the window: the same scene dump and the same store. A replay file the game cannot trust
// is refused with a reason and exit 2, never a crash.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "WindowScript.h"
#include "platform/input/Replay.h"
#include "support/RunGame.h"

namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Every key and value of a store file, a line each, by key.
std::string StoreText(const fs::path& p) {
    sqlite3* db = nullptr;
    std::string out;
    if (sqlite3_open_v2(p.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return "no store at " + p.string();
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT key, value FROM kv ORDER BY key", -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW)
            out += std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) + " = " +
                   std::to_string(sqlite3_column_int(st, 1)) + "\n";
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

class ReplayTest : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        char t[] = "/tmp/coffee-replay-XXXXXX";
        dir = mkdtemp(t);
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path At(const std::string& name) const { return dir / name; }
    // A run of the executable that ends with its dump `name`.json and its store `name`.db.
    GameRun Game(const std::string& name, const std::string& args) {
        return RunGame(args + " --prefs " + At(name + ".db").string() + " --dump-scene " + At(name + ".json").string());
    }
    // Both runs ended in the same state.
    void ExpectSameEnd(const std::string& a, const std::string& b) {
        const std::string storeA = StoreText(At(a + ".db"));
        EXPECT_NE(storeA.find("PlayerCashAmount"), std::string::npos) << storeA;
        EXPECT_EQ(StoreText(At(b + ".db")), storeA) << b << " has another store than " << a;
        const std::string dumpA = Slurp(At(a + ".json"));
        EXPECT_GT(dumpA.size(), 1000u);
        EXPECT_TRUE(Slurp(At(b + ".json")) == dumpA) << b << " has another scene than " << a;
    }
};

TEST_F(ReplayTest, ARunFromTheSameSeedEndsInTheSameState) {
    for (const char* name : {"first", "again"}) ASSERT_EQ(Game(name, "--headless --autoplay --seconds 45 --seed 11").code, 0);
    ExpectSameEnd("first", "again");
    // The state is worth comparing: another seed plays otherwise.
    ASSERT_EQ(Game("other", "--headless --autoplay --seconds 45 --seed 12").code, 0);
    EXPECT_FALSE(Slurp(At("other.json")) == Slurp(At("first.json")) && StoreText(At("other.db")) == StoreText(At("first.db")));
}

TEST_F(ReplayTest, AHeadlessRecordingReplaysToTheSameStateHeadlessAndInTheWindow) {
    // A store with progress in it, so the replay has to start from the recorded store.
    ASSERT_EQ(Game("played", "--headless --autoplay --seconds 30 --seed 4").code, 0);
    fs::copy_file(At("played.db"), At("recorded.db"));
    const fs::path file = At("run.replay");
    GameRun rec = Game("recorded", "--headless --autoplay --seconds 12 --seed 5 --record " + file.string());
    ASSERT_EQ(rec.code, 0) << rec.out;
    EXPECT_LT(fs::file_size(file), 16u * 1024) << "a bug report is a small file";
    EXPECT_NE(StoreText(At("recorded.db")), StoreText(At("played.db"))) << "the recorded run changed the store";

    // No --autoplay and no --seed: the file has what the run needs.
    GameRun headless = Game("headless", "--headless --replay " + file.string());
    ASSERT_EQ(headless.code, 0) << headless.out;
    ExpectSameEnd("recorded", "headless");

    // In the window, onto a store that holds something else: the recorded start replaces it.
    fs::copy_file(At("played.db"), At("window.db"));
    GameRun window = Game("window", "--replay " + file.string());
    ASSERT_EQ(window.code, 0) << window.out;
    ExpectSameEnd("recorded", "window");
}

// Recorded in the window, where every frame takes the time it takes (and a few take long, as
// when the machine is busy), with a keyboard and the window system joining the automatic
// player: the cheat key adds cash, focus goes and comes back (which saves), then the window
// is closed.
TEST_F(ReplayTest, ARunRecordedInTheWindowReplaysToTheSameState) {
    WindowScript script;
    for (long f = 30; f < 45; ++f) script.At(f, [] { SDL_Delay(45); });
    script.At(60, [] { WindowScript::Key(SDL_KEYDOWN, SDLK_c); });
    script.At(62, [] { WindowScript::Key(SDL_KEYUP, SDLK_c); });
    script.At(120, [] { WindowScript::Window(SDL_WINDOWEVENT_FOCUS_LOST); });
    script.At(130, [] { WindowScript::Window(SDL_WINDOWEVENT_FOCUS_GAINED); });
    script.At(200, [] { WindowScript::Quit(); });
    Options o;
    o.autoplay = true;
    o.seed = 21;
    o.prefsPath = At("recorded.db").string();
    o.dumpScene = At("recorded.json").string();
    o.record = At("window.replay").string();
    ASSERT_EQ(script.Run(o), 0);

    Replay recording;
    std::string error;
    ASSERT_TRUE(ReplayFile::Read(o.record, recording, error)) << error;
    EXPECT_EQ(recording.frames.size(), 200u);
    std::set<float> times;
    for (const ReplayFrame& f : recording.frames) times.insert(f.dt);
    EXPECT_GT(times.size(), 5u) << "the window's frames took their own time";
    EXPECT_GT(*times.rbegin(), 0.045f);
    bool pumped = false, fromWindow = false;
    for (const ReplayEvent& e : recording.events) (e.duringPump ? pumped : fromWindow) = true;
    EXPECT_TRUE(pumped && fromWindow) << "the bot's taps and the window's events are both in it";
    EXPECT_TRUE(recording.autoplay);

    GameRun headless = Game("headless", "--headless --replay " + o.record);
    ASSERT_EQ(headless.code, 0) << headless.out;
    ExpectSameEnd("recorded", "headless");
    const std::string store = StoreText(At("headless.db"));
    const size_t cash = store.find("PlayerCashAmount = ");
    ASSERT_NE(cash, std::string::npos) << store;
    EXPECT_GE(std::stoi(store.substr(cash + 19)), 100) << "the cheat key's 100 came through: " << store;
}

TEST_F(ReplayTest, AReplayTheGameCannotTrustIsRefusedWithAReason) {
    const fs::path good = At("good.replay");
    ASSERT_EQ(Game("good", "--headless --autoplay --seconds 2 --record " + good.string()).code, 0);
    const std::string bytes = Slurp(good);
    Replay replay;
    std::string error;
    ASSERT_TRUE(ReplayFile::Decode(bytes, replay, error)) << error;
    auto write = [&](const std::string& name, const std::string& content) {
        std::ofstream(At(name), std::ios::binary) << content;
        return At(name).string();
    };
    Replay other = replay;
    other.build = "0123456789abcdef";
    std::string flipped = bytes;
    flipped[bytes.size() / 2] = char(flipped[bytes.size() / 2] ^ 0x10);
    const fs::path huge = At("huge.replay");
    std::ofstream(huge) << ReplayFile::kMagic;
    fs::resize_file(huge, 1u << 30);  // sparse: a gigabyte on paper only
    fs::copy(COFFEE_SOURCE_LEVELS, At("levels"), fs::copy_options::recursive);
    std::ofstream(At("levels") / "assets" / "note.json") << "{}";

    struct Case {
        const char* what;
        std::string args;
        const char* says;
    };
    const Case cases[] = {
        {"another build", write("build.replay", ReplayFile::Encode(other)),
         "was recorded by another build of coffee-idle (build 0123456789abcdef; this is build "},
        {"another level", good.string() + " --levels " + At("levels").string(), "was recorded with another level"},
        {"a damaged file", write("damaged.replay", flipped), "it is damaged or cut short"},
        {"a file cut short", write("cut.replay", bytes.substr(0, bytes.size() * 2 / 3)), "it is damaged or cut short"},
        {"an empty file", write("empty.replay", ""), "it is empty, not a replay"},
        {"a scene dump", At("good.json").string(), "it is not a coffee-idle replay"},
        {"a store", At("good.db").string(), "it is not a coffee-idle replay"},
        {"a program", write("program.replay", Slurp(COFFEE_EXE).substr(0, 1 << 18)), "it is not a coffee-idle replay"},
        {"a huge file", huge.string(), "a replay is at most 128 MB"},
        {"no file", At("missing.replay").string(), "there is no such file"},
        {"a folder", dir.string(), "it is not a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path store = At("refused.db");
        GameRun r = RunGame("--headless --replay " + c.args + " --prefs " + store.string());
        EXPECT_EQ(r.code, 2) << r.out;
        EXPECT_NE(r.out.find("coffee-idle: cannot replay "), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
        EXPECT_FALSE(fs::exists(store)) << "a refused replay opens no store";
    }
}

}  // namespace
