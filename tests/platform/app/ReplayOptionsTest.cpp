// The executable's side of replays: the options that go with --record and --replay, the
// identity of a level folder, and a replay of another build refused before anything opens.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/app/BuildId.h"
#include "platform/app/Options.h"
#include "platform/app/Session.h"
#include "platform/input/Replay.h"

namespace {

namespace fs = std::filesystem;

// Folds the result and the error text into one string, so that a table row can state either
// outcome in the same field.
std::string Parse(const std::vector<std::string>& args, Options& o) {
    std::string error;
    return ParseOptions(args, o, error) ? "ok" : error;
}

TEST(ReplayOptionsTest, RecordGoesWithAnythingAndReplayOnlyWithWhatCannotChangeTheRun) {
    struct Case {
        std::vector<std::string> args;
        // Part of the expected message, or "ok" where the options must be accepted.
        const char* says;
    };
    // The refused rows put --replay first in some and last in others, because the refusal must not
    // depend on the order of the options. Seed, duration, window size and frame rate are free when
    // recording but fixed by the recording when replaying.
    const Case cases[] = {
        {{"--record", "bug.replay", "--autoplay", "--seed", "4", "--seconds", "9", "--window", "300x600", "--fps", "30"}, "ok"},
        {{"--replay", "bug.replay", "--headless", "--prefs", "end.db", "--dump-scene", "end.json", "--levels", "lv"}, "ok"},
        {{"--replay", "bug.replay", "--screenshot", "at.png", "--at", "2"}, "ok"},
        {{"--record"}, "--record needs a value"},
        {{"--replay"}, "--replay needs a value"},
        {{"--replay", "a", "--record", "b"}, "does not go with --record"},
        {{"--autoplay", "--replay", "a"}, "does not go with --autoplay"},
        {{"--replay", "a", "--seed", "3"}, "does not go with --seed"},
        {{"--replay", "a", "--seconds", "3"}, "does not go with --seconds"},
        {{"--replay", "a", "--window", "300x600"}, "does not go with --window"},
        {{"--replay", "a", "--fps", "30"}, "does not go with --fps"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const auto& a : c.args) line += a + " ";
        SCOPED_TRACE(line);
        Options o;
        const std::string said = Parse(c.args, o);
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
    }
    Options o;
    ASSERT_EQ(Parse({"--record", "r.replay"}, o), "ok");
    EXPECT_EQ(o.record, "r.replay");
    ASSERT_EQ(Parse({"--replay", "p.replay"}, o), "ok");
    EXPECT_EQ(o.replay, "p.replay");
    const std::string usage = UsageText();
    EXPECT_NE(usage.find("--record FILE"), std::string::npos);
    EXPECT_NE(usage.find("--replay FILE"), std::string::npos);
}

class LevelFolderTest : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        // mkdtemp replaces the six X's in place, so it needs a writable buffer, which the string
        // provides.
        std::string pattern = (fs::temp_directory_path() / "coffee-levelid-XXXXXX").string();
        dir = mkdtemp(pattern.data());
    }
    void TearDown() override { fs::remove_all(dir); }
    // The path is relative to dir. Missing folders are made first, because ofstream does not
    // create them, and an existing file is replaced. The temporary stream closes at the end of its
    // statement, so the text is on disk before an identity is computed from it.
    void Write(const fs::path& rel, const std::string& text) {
        fs::create_directories((dir / rel).parent_path());
        std::ofstream(dir / rel) << text;
    }
    // Unlike Write, this takes the full path of the level folder. Each call writes the same names
    // and contents, which is what lets two folders be compared for equal identity.
    void MakeLevel(const fs::path& root) {
        for (const auto& [rel, text] : std::vector<std::pair<std::string, std::string>>{
                 {"settings.json", R"({"scenes": ["boot.json"]})"},
                 {"boot.json", R"({"objects": []})"},
                 {"templates/Bean.json", R"({"name": "Bean"})"}}) {
            fs::create_directories((root / rel).parent_path());
            std::ofstream(root / rel) << text;
        }
    }
};

TEST_F(LevelFolderTest, TheIdentityFollowsTheLevelFilesAndNothingElse) {
    MakeLevel(dir / "a");
    MakeLevel(dir / "b");
    const std::string a = Session::LevelIdentity((dir / "a").string());
    EXPECT_EQ(a.size(), 16u);
    EXPECT_EQ(Session::LevelIdentity((dir / "b").string()), a) << "the same level in another folder";
    // Only folder a gets the extra files. Folder b stays as made, so its changes below start from
    // the identity held in a.
    Write("a/notes.txt", "a designer's notes");
    Write("a/boot.json~", "an editor's backup");
    EXPECT_EQ(Session::LevelIdentity((dir / "a").string()), a) << "files the game does not read";

    struct Change {
        const char* what;
        std::function<void()> make;
    };
    // The changes build on one another in folder b, so their order matters: the rename needs the
    // Cup.json that the step before it added.
    const Change changes[] = {
        {"a value changed", [&] { Write("b/templates/Bean.json", R"({"name": "Bean2"})"); }},
        {"a template added", [&] { Write("b/templates/Cup.json", "{}"); }},
        {"a file renamed", [&] { fs::rename(dir / "b/templates/Cup.json", dir / "b/templates/Mug.json"); }},
        {"a template removed", [&] { fs::remove(dir / "b/templates/Bean.json"); }},
        {"a file in a subfolder", [&] { Write("b/assets/curves/Ease.json", "[]"); }},
    };
    // Every new identity is compared with all earlier ones, not just the last, so a change that
    // led back to a former identity would be caught. The rename leaves the contents at "{}", which
    // means file names must count towards the identity too.
    std::vector<std::string> seen = {a};
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        c.make();
        const std::string id = Session::LevelIdentity((dir / "b").string());
        for (const std::string& before : seen) EXPECT_NE(id, before);
        seen.push_back(id);
    }
}

TEST_F(LevelFolderTest, AReplayOfAnotherBuildOrLevelIsRefusedWithWhatToDo) {
    MakeLevel(dir / "level");
    // Only the build and the level identity are filled in, as these two fields decide whether a
    // replay is accepted.
    Replay r;
    r.build = BuildId();
    r.levels = Session::LevelIdentity((dir / "level").string());
    const std::string file = (dir / "run.replay").string();
    std::string error;
    ASSERT_TRUE(ReplayFile::Write(file, r, error)) << error;
    Replay read;
    ASSERT_TRUE(Session::ReadReplay(file, read, error)) << error;
    EXPECT_TRUE(Session::CheckLevel(read, (dir / "level").string(), error)) << error;

    // The level changes after the replay was read, so read still holds the old identity and
    // CheckLevel must compute the folder's identity anew to notice.
    Write("level/boot.json", R"({"objects": [{"name": "New"}]})");
    EXPECT_FALSE(Session::CheckLevel(read, (dir / "level").string(), error));
    EXPECT_NE(error.find("recorded with another level"), std::string::npos) << error;
    EXPECT_NE(error.find("--levels"), std::string::npos) << error;

    r.build = "0000000000000000";
    // The level no longer matches either, but ReadReplay is given no level folder: a foreign build
    // is refused while reading, before any level is compared.
    ASSERT_TRUE(ReplayFile::Write(file, r, error)) << error;
    EXPECT_FALSE(Session::ReadReplay(file, read, error));
    EXPECT_NE(error.find("recorded by another build of coffee-idle (build 0000000000000000; this is build " +
                         std::string(BuildId()) + ")"),
              std::string::npos)
        << error;
}

}  // namespace
