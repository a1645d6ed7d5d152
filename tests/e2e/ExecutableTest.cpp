// The real executable, run the way a player, a designer or CI runs it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/core/Math.h"
#include "platform/data/Value.h"
#include "support/RunGame.h"

namespace fs = std::filesystem;

namespace {
// Each test starts the game as a separate process through RunGame and judges it from outside: by
// the exit code, the printed text and the files it leaves, such as the store and the JSON scene
// dump. Exit 0 means the run or check succeeded, 1 that --check-level found a problem, and 2 that
// the game refused to start or rejected its options. Stores, dumps and damaged files live in a
// temporary folder made for the test, and levels are broken only in a copy there, so the source
// levels stay as they are.
GameRun Exec(const std::string& args, const std::string& env = "") { return RunGame(args, env); }

// A file that cannot be opened gives an empty string, not an error, so a dump that was never
// written shows up as a parse failure in the caller.
std::string Slurp(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class ExecutableTest : public ::testing::Test {
protected:
    fs::path tmp;
    void SetUp() override {
        // mkdtemp replaces the X's in place, so the template has to be a writable array and not a
        // pointer to a literal.
        char t[] = "/tmp/coffee-e2e-XXXXXX";
        tmp = mkdtemp(t);
    }
    // Runs after a failed ASSERT in the test body too, so a broken run leaves no folder behind.
    void TearDown() override { fs::remove_all(tmp); }
};

TEST_F(ExecutableTest, HeadlessRunOfTheDefaultLevelWritesStoreAndDump) {
    GameRun r = Exec("--headless --seconds 10 --prefs " + (tmp / "x.db").string() + " --dump-scene " +
                 (tmp / "s.json").string());
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(fs::exists(tmp / "x.db"));
    Value dump;
    std::string error;
    // An ASSERT, because the loop below reads the dump and has nothing to judge without it.
    ASSERT_TRUE(Value::ParseJson(Slurp(tmp / "s.json"), dump, error)) << error;
    ASSERT_TRUE(dump.IsArray());
    bool levelLoad = false, gameplay = false;
    for (const auto& o : dump.AsArray()) {
        // The shape of an entry is checked before its values are read, so a malformed dump fails
        // here with a clear cause.
        ASSERT_TRUE(o["path"].IsString());
        ASSERT_TRUE(o["active"].IsBool());
        ASSERT_EQ(o["position"].Size(), 3u);
        ASSERT_TRUE(o["components"].IsArray()) << o["path"].AsString();
        levelLoad |= o["name"].AsString() == "LevelLoad";  // kept from the boot scene
        if (o["path"].AsString() == "Floor") {              // the gameplay scene was loaded
            gameplay = true;
            // Each component by its class name, in the order the level gives them.
            ASSERT_EQ(o["components"].Size(), 2u);
            EXPECT_EQ(o["components"][0].AsString(), "MeshRenderer");
            EXPECT_EQ(o["components"][1].AsString(), "BoxCollider");
        }
    }
    EXPECT_TRUE(levelLoad);
    EXPECT_TRUE(gameplay);
}

// Both runs share the seed and the length and differ in --autoplay, so a difference in where the
// player ends up comes from the bot.
TEST_F(ExecutableTest, AutoplayDrivesThePlayerThroughTheStick) {
    // `extra` is both the option passed on and the stem of the file names: "" gives ".db" and
    // ".json", "--autoplay" gives "--autoplay.db" and "--autoplay.json". With a store each, the
    // second run does not continue from the first one's progress.
    auto playerPosition = [&](const std::string& extra) {
        GameRun r = Exec("--headless --seconds 8 --seed 3 --prefs " + (tmp / (extra + ".db")).string() +
                               " --dump-scene " + (tmp / (extra + ".json")).string() + " " + extra);
        // EXPECT and not ASSERT: a failed ASSERT returns without a value, which a lambda returning
        // Vec3 cannot do.
        EXPECT_EQ(r.code, 0) << r.out;
        Value dump;
        std::string error;
        EXPECT_TRUE(Value::ParseJson(Slurp(tmp / (extra + ".json")), dump, error)) << error;
        for (const auto& o : dump.AsArray())
            if (o["name"].AsString() == "Player")
                return Vec3(o["position"][0].AsFloat(), o["position"][1].AsFloat(), o["position"][2].AsFloat());
        ADD_FAILURE() << "no Player in the dump";
        return Vec3();
    };
    Vec3 still = playerPosition("");
    Vec3 played = playerPosition("--autoplay");
    // Compared with the origin, so this relies on the level placing the player there.
    EXPECT_LT(Vec3::Distance(still, Vec3::Zero()), 0.05f);  // nobody touched the screen
    EXPECT_GT(Vec3::Distance(played, still), 0.5f);         // the bot's drags moved it
}

TEST_F(ExecutableTest, CheckLevelNamesEachProblemOrSaysOk) {
    GameRun ok = Exec("--check-level " + std::string(COFFEE_SOURCE_LEVELS) + "/coffee_shop.json");
    EXPECT_EQ(ok.code, 0) << ok.out;
    // The whole output is compared, so even a stray extra line beside the "ok" fails the test.
    EXPECT_EQ(ok.out, "ok\n");

    // The whole folder is copied and then one file replaced, so the problems reported come from
    // that file.
    fs::copy(COFFEE_SOURCE_LEVELS, tmp / "levels", fs::copy_options::recursive);
    std::ofstream(tmp / "levels" / "coffee_shop.json")
        << R"({"objects": [{"name": "A", "layer": "Nowhere"}, {"components": [{"type": "NoSuchThing"}]}]})";
    // Two faults sit in one file, in objects 0 and 1, and both must be in the same report: a
    // checker that stopped at the first would fail here. The paths count from zero.
    GameRun bad = Exec("--check-level " + (tmp / "levels" / "coffee_shop.json").string());
    EXPECT_EQ(bad.code, 1);
    EXPECT_NE(bad.out.find("coffee_shop.json /objects/0/layer: unknown layer \"Nowhere\""), std::string::npos) << bad.out;
    EXPECT_NE(bad.out.find("coffee_shop.json /objects/1/components/0/type: unknown component type \"NoSuchThing\""),
              std::string::npos) << bad.out;

    // The same level never starts: the report, exit 2, and no store written.
    GameRun start = Exec("--headless --seconds 1 --levels " + (tmp / "levels").string() + " --prefs " +
                     (tmp / "y.db").string());
    EXPECT_EQ(start.code, 2);
    EXPECT_NE(start.out.find("unknown component type \"NoSuchThing\""), std::string::npos) << start.out;
}

// The real level, copied and then broken the way a designer's slip or a damaged disk would
// break it. What the checker says about settings.json (the whole level) the game says at
// start-up, and then it exits 2 without running a frame.
TEST_F(ExecutableTest, ABrokenLevelIsReportedTheSameByTheCheckerAndTheGameAndNeverStarts) {
    const fs::path levels = tmp / "levels";
    // Removes `key` from settings.json, then puts `raw`, a complete member such as "physicsStep":
    // 1e400, back as text. Going through text allows values that a parsed Value could not hold. An
    // empty `raw` just leaves the key out.
    auto settingsWith = [&](const std::string& key, const std::string& raw) {
        Value settings;
        std::string error;
        ASSERT_TRUE(Value::ParseJson(Slurp(levels / "settings.json"), settings, error)) << error;
        auto& members = settings.AsMembers();
        members.erase(std::remove_if(members.begin(), members.end(), [&](const auto& m) { return m.first == key; }),
                      members.end());
        std::string text = settings.ToJson();
        // Position 1 is just after the opening brace: {"a":1} becomes {<raw>,"a":1}. The comma is
        // left out when no other member remains, as {<raw>,} would be invalid for the wrong
        // reason.
        if (!raw.empty()) text.insert(1, raw + (members.empty() ? "" : ","));
        std::ofstream(levels / "settings.json") << text;
    };
    // Reads the scene's name from the settings, so it must be called while settings.json is still
    // whole.
    auto gameplayScene = [&] {
        Value settings;
        std::string error;
        EXPECT_TRUE(Value::ParseJson(Slurp(levels / "settings.json"), settings, error)) << error;
        return settings["scenes"][1].AsString();
    };
    // Directory order is unspecified, so this may be any template; the case using it therefore
    // expects only the part of the message up to "templates/".
    auto aTemplate = [&] {
        for (const auto& e : fs::directory_iterator(levels / "templates"))
            if (e.path().extension() == ".json") return "templates/" + e.path().filename().string();
        return std::string("templates/none.json");
    };
    auto write = [&](const std::string& rel, const std::string& text) { std::ofstream(levels / rel) << text; };
    struct Case {
        const char* name;
        std::function<void()> breakIt;
        // A fragment that both the checker's and the game's output must contain.
        std::string expect;
    };
    // The lambdas are only stored here. They run in the loop below, once the levels folder has
    // been copied, which is what lets them read the current settings and templates.
    const std::vector<Case> cases = {
        {"number beyond a double", [&] { settingsWith("physicsStep", R"("physicsStep": 1e400)"); },
         "settings.json /physicsStep: the number 1e400 is beyond the range of a double"},
        {"physics step far too short", [&] { settingsWith("physicsStep", R"("physicsStep": 1e-9)"); },
         "settings.json /physicsStep: expected a physics step from 0.001 to 0.1 seconds (the limit)"},
        {"settings empty", [&] { write("settings.json", ""); }, "settings.json: not valid JSON"},
        {"settings cut short", [&] { write("settings.json", R"({"scenes": ["bo)"); }, "settings.json: not valid JSON"},
        {"settings an array", [&] { write("settings.json", "[]"); }, "settings.json /: expected an object of settings"},
        {"settings NaN", [&] { write("settings.json", "NaN"); }, "settings.json: not valid JSON"},
        {"settings missing", [&] { fs::remove(levels / "settings.json"); }, "settings.json: missing"},
        {"settings a folder",
         [&] {
             // The file has to go first, since a folder cannot be created over it.
             fs::remove(levels / "settings.json");
             fs::create_directory(levels / "settings.json");
         },
         "settings.json: a folder, not a file"},
        {"no scene list", [&] { settingsWith("scenes", ""); }, "settings.json /: no \"scenes\""},
        {"empty scene list", [&] { settingsWith("scenes", R"("scenes": [])"); }, "/scenes: expected at least the boot scene"},
        {"scene list of numbers", [&] { settingsWith("scenes", R"("scenes": [0, 1])"); },
         "settings.json /scenes/0: expected a string"},
        {"only the boot scene", [&] { settingsWith("scenes", R"("scenes": ["boot.json"])"); },
         "(LevelLoad) loads scene 1, the gameplay scene, but settings.json lists 1 scene"},
        {"gameplay scene a template",
         [&] { settingsWith("scenes", R"("scenes": ["boot.json", ")" + aTemplate() + "\"]"); },
         "settings.json /scenes/1: \"templates/"},
        {"gameplay scene missing", [&] { fs::remove(levels / gameplayScene()); }, "settings.json /scenes/1: no scene file"},
        {"gameplay scene outside the folder", [&] { settingsWith("scenes", R"("scenes": ["boot.json", "../../.."])"); },
         "settings.json /scenes/1: \"../../..\" leaves the levels folder"},
        {"gameplay scene without a name", [&] { settingsWith("scenes", R"("scenes": ["boot.json", ""])"); },
         "settings.json /scenes/1: an empty scene name"},
        {"the settings as a scene", [&] { settingsWith("scenes", R"("scenes": ["boot.json", "settings.json"])"); },
         "settings.json /scenes/1: \"settings.json\" is the settings file, not a scene"},
        {"gameplay scene nested 100000 deep",
         [&] { write(gameplayScene(), "{\"objects\": " + std::string(100000, '[') + std::string(100000, ']') + "}"); },
         "values nested deeper than 64 levels (the limit)"},
        {"a pool of millions",
         [&] { write("templates/HugePool.json", R"({"components": [{"type": "PooledBehaviour", "initialPoolSize": 5000000}]})"); },
         "templates/HugePool.json /components/0: 'HugePool': initialPoolSize of 5000000 is more than the 1000 copies a "
         "pool may make at once (the limit)"},
        {"assets a file",
         [&] {
             // The folder has to go first, since a stream cannot open a folder's path for writing.
             fs::remove_all(levels / "assets");
             write("assets", "not a folder");
         },
         "assets: not a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an undamaged copy. The old folder must be removed first, because
        // fs::copy without an overwrite option throws on files that already exist.
        fs::remove_all(levels);
        fs::copy(COFFEE_SOURCE_LEVELS, levels, fs::copy_options::recursive);
        c.breakIt();
        GameRun check = Exec("--check-level " + (levels / "settings.json").string());
        EXPECT_EQ(check.code, 1) << check.out;
        // EXPECT here and below, so one failing case does not keep the later ones from running;
        // SCOPED_TRACE names the case that failed.
        EXPECT_NE(check.out.find(c.expect), std::string::npos) << check.out;
        GameRun start = Exec("--headless --seconds 1 --levels " + levels.string() + " --prefs " + (tmp / "p.db").string());
        EXPECT_EQ(start.code, 2) << start.out;
        EXPECT_NE(start.out.find("has problems and cannot start"), std::string::npos) << start.out;
        EXPECT_NE(start.out.find(c.expect), std::string::npos) << start.out;
    }

    // A file the checker is pointed at must exist, wherever it would live.
    fs::remove_all(levels);
    fs::copy(COFFEE_SOURCE_LEVELS, levels, fs::copy_options::recursive);
    // One path in each subfolder and one at the top of the levels folder.
    for (const char* missing : {"templates/Nope.json", "assets/nope.json", "nope.json"}) {
        GameRun check = Exec("--check-level " + (levels / missing).string());
        EXPECT_EQ(check.code, 1) << missing;
        EXPECT_NE(check.out.find(std::string(missing) + ": no such file"), std::string::npos) << check.out;
    }
    // The control for the loop above: the same copy passes as a whole, so those failures came from
    // the missing files alone.
    GameRun whole = Exec("--check-level " + (levels / "settings.json").string());
    EXPECT_EQ(whole.code, 0) << whole.out;
    EXPECT_EQ(whole.out, "ok\n");
}

TEST_F(ExecutableTest, BadOptionsAndMissingDisplay) {
    GameRun unknown = Exec("--frobnicate");
    EXPECT_EQ(unknown.code, 2);
    EXPECT_NE(unknown.out.find("usage:"), std::string::npos);
    // An option that needs a value, given none; the next line gives a value that is refused.
    EXPECT_EQ(Exec("--seconds").code, 2);
    EXPECT_EQ(Exec("--fps 45").code, 2);

    // Unsetting these variables makes the run find no display on a desktop as well as on a CI
    // machine. The message must point to --headless as the way to run without one.
    GameRun noDisplay = Exec("--prefs " + (tmp / "z.db").string(), "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER");
    EXPECT_EQ(noDisplay.code, 2);
    EXPECT_NE(noDisplay.out.find("--headless"), std::string::npos) << noDisplay.out;
}

TEST_F(ExecutableTest, DamagedStoreIsSetAsideAndTheGameStillStarts) {
    std::ofstream(tmp / "p.db") << "this is not a database, just a damaged file";
    GameRun r = Exec("--headless --seconds 1 --prefs " + (tmp / "p.db").string());
    EXPECT_EQ(r.code, 0) << r.out;
    int asides = 0;
    // find(...) == 0 means the name starts with this text, so any suffix after it is accepted,
    // while a new "p.db" made by the run is not counted.
    for (const auto& e : fs::directory_iterator(tmp))
        if (e.path().filename().string().find("p.db.damaged") == 0) ++asides;
    EXPECT_EQ(asides, 1) << r.out;
}

}  // namespace
