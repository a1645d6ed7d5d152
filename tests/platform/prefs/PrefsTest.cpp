// The facade's own rules, on backends that live in memory: the bool rule, how writes made
// in one frame reduce to one batch, what a failing backend does to pending writes, and where
// the store lives by default.
#include "platform/prefs/Prefs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "PrefsOps.h"
#include "platform/core/Log.h"
#include "platform/prefs/IPrefsBackend.h"
#include "platform/prefs/MemoryPrefsBackend.h"

namespace {

// Records every batch it is asked to commit; can be told to refuse the next few.
class RecordingBackend final : public IPrefsBackend {
public:
    // Kept by the test, outside the backend, because Prefs takes ownership of the backend itself.
    // The test can read the counts and set refusals while the backend is in use.
    struct Record {
        std::vector<std::string> batches;  ///< DescribeBatch of each accepted commit
        int calls = 0;                     ///< CommitBatch calls, refused ones included
        // How many of the coming commits fail; each refusal takes one off, and at 0 commits go
        // through again.
        int refuseNext = 0;
    };
    // Seeds the inner memory store directly, bypassing this class's own CommitBatch, so the
    // initial values show up in neither the batch list nor the call count.
    RecordingBackend(Record& record, std::map<std::string, int> stored, bool readable = true)
        : record_(record), memory_(), readable_(readable) {
        PrefsBatch seed;
        for (const auto& [k, v] : stored) seed.Set(k, v);
        std::string ignored;
        memory_.CommitBatch(seed, ignored);
    }
    bool LoadAll(std::map<std::string, int>& out, std::string& error) override {
        // Fails before touching `out`. The text is what a test later looks for in the log.
        if (!readable_) {
            error = "disk unplugged";
            return false;
        }
        return memory_.LoadAll(out, error);
    }
    bool CommitBatch(const PrefsBatch& batch, std::string& error) override {
        // Counted before the refusal check, so a test can tell "never asked" from "asked and
        // refused". A refused batch is neither recorded nor stored.
        ++record_.calls;
        if (record_.refuseNext > 0) {
            --record_.refuseNext;
            error = "disk full";
            return false;
        }
        record_.batches.push_back(DescribeBatch(batch));
        return memory_.CommitBatch(batch, error);
    }

private:
    // A reference, so the record has to outlive every use of this backend.
    Record& record_;
    MemoryPrefsBackend memory_;
    bool readable_;
};

// Prefs is static state shared by the whole process. Switching to a memory store on both sides of
// each test keeps values from leaking between tests and keeps the tests off a real file.
class PrefsFacade : public ::testing::Test {
protected:
    void SetUp() override { Prefs::UseMemory(); }
    void TearDown() override { Prefs::UseMemory(); }
};

// ---- the bool rule -------------------------------------------------------------------

struct BoolCase {
    // Written with SetInt, since SetBool could only produce 0 or 1 and the rule is about other
    // numbers as well.
    std::optional<int> stored;  ///< no value: the key is missing
    bool defaultValue;
    bool expected;
};

class PrefsBoolRule : public PrefsFacade, public ::testing::WithParamInterface<BoolCase> {};

TEST_P(PrefsBoolRule, OnlyAnExactOneIsTrue) {
    const BoolCase& c = GetParam();
    if (c.stored) Prefs::SetInt("flag", *c.stored);
    EXPECT_EQ(Prefs::GetBool("flag", c.defaultValue), c.expected);
    // The short form passes no default, so the expected value applies to it only in rows whose
    // default is false. A missing key with default true, for example, expects true from the long
    // form alone.
    if (!c.defaultValue) {
        EXPECT_EQ(Prefs::GetBool("flag"), c.expected) << "one-argument form";
    }
}

// Pairs each stored value with both defaults to show that the default counts only for a missing
// key: a stored 2 reads as false even when the default is true.
INSTANTIATE_TEST_SUITE_P(Table, PrefsBoolRule,
                         ::testing::Values(BoolCase{std::nullopt, false, false},  //
                                           BoolCase{std::nullopt, true, true},    //
                                           BoolCase{0, false, false},             //
                                           BoolCase{0, true, false},              //
                                           BoolCase{1, false, true},              //
                                           BoolCase{1, true, true},               //
                                           BoolCase{2, false, false},             //
                                           BoolCase{2, true, false},              //
                                           BoolCase{-1, false, false},            //
                                           BoolCase{-1, true, false}));

TEST_F(PrefsFacade, SetBoolStoresOneOrZero) {
    Prefs::SetBool("on", true);
    Prefs::SetBool("off", false);
    // The default of 7 differs from both stored values, so a key that was never written could not
    // pass for a 0 or a 1.
    EXPECT_EQ(Prefs::GetInt("on", 7), 1);
    EXPECT_EQ(Prefs::GetInt("off", 7), 0);
    EXPECT_TRUE(Prefs::HasKey("off")) << "false is a stored 0, not a missing key";
}

// ---- one frame's writes become one batch ---------------------------------------------

class PrefsBatching : public PrefsFacade, public ::testing::WithParamInterface<OpsCase> {
protected:
    // A fixture member rather than a local, so it is still alive when TearDown replaces the
    // backend that refers to it.
    RecordingBackend::Record record;
};

TEST_P(PrefsBatching, FrameReducesToOneBatchAndReadsSeeItAtOnce) {
    const OpsCase& c = GetParam();
    // Starts from a=1 and b=2, which is why setting a to 1 in the table counts as no change while
    // setting it to 10 does.
    ASSERT_TRUE(Prefs::UseBackend(std::make_unique<RecordingBackend>(record, kOpsInitial)));
    ApplyOps(c.ops);
    // Checked before and after the commit against the same list: pending writes are visible to
    // reads at once, and committing them must not alter what is read.
    EXPECT_EQ(Prefs::All(), c.final) << "reads before the commit";
    EXPECT_EQ(record.calls, 0) << "nothing may reach the backend before Commit";

    EXPECT_TRUE(Prefs::Commit());
    EXPECT_TRUE(Prefs::Commit()) << "a second commit in the same frame has nothing to do";
    // An empty description stands for a frame whose writes changed nothing; then the backend must
    // not even be called. Otherwise the list must hold exactly one batch, in spite of the two
    // Commit calls.
    if (c.batch.empty()) {
        EXPECT_EQ(record.calls, 0);
    } else {
        EXPECT_EQ(record.batches, std::vector<std::string>{c.batch});
    }
    EXPECT_EQ(Prefs::All(), c.final);
}

INSTANTIATE_TEST_SUITE_P(Table, PrefsBatching, ::testing::ValuesIn(OpsCases()),
                         [](const auto& info) { return info.param.name; });

TEST_F(PrefsFacade, RefusedCommitKeepsChangesAndRetriesThemWithLaterOnes) {
    RecordingBackend::Record record;
    ASSERT_TRUE(Prefs::UseBackend(std::make_unique<RecordingBackend>(record, std::map<std::string, int>{{"a", 1}})));
    // Matches the three failing commits below; the fourth is the first to be accepted.
    record.refuseNext = 3;
    Log::Capture log;

    Prefs::DeleteAll();
    Prefs::SetInt("b", 2);
    EXPECT_FALSE(Prefs::Commit());
    EXPECT_FALSE(Prefs::Commit());
    // Added between two refusals, to show that a later write joins the batch still waiting instead
    // of replacing it or forming a second one.
    Prefs::SetInt("c", 3);
    EXPECT_FALSE(Prefs::Commit());
    EXPECT_TRUE(Prefs::HasPendingChanges());
    // The backend still holds a=1, as the wipe was refused, yet reads already leave it out.
    EXPECT_EQ(Prefs::All(), (std::vector<std::pair<std::string, int>>{{"b", 2}, {"c", 3}}));
    EXPECT_EQ(log.Count("disk full"), 1) << "a store that stays broken is reported once";

    EXPECT_TRUE(Prefs::Commit());
    // One entry for four attempts: the wipe and both writes arrive together, with the wipe still
    // in front so that it cannot erase b and c.
    EXPECT_EQ(record.batches, std::vector<std::string>{"wipe; b=2; c=3"});
    EXPECT_FALSE(Prefs::HasPendingChanges());
    EXPECT_TRUE(log.Contains("saving works again"));
}

TEST_F(PrefsFacade, CloseCommitsWhatIsPending) {
    RecordingBackend::Record record;
    ASSERT_TRUE(Prefs::UseBackend(std::make_unique<RecordingBackend>(record, std::map<std::string, int>{})));
    Prefs::SetInt("quit", 1);
    // No Commit comes before this, so the recorded batch can only come from Close itself.
    Prefs::Close();
    EXPECT_EQ(record.batches, std::vector<std::string>{"quit=1"});
    EXPECT_TRUE(Prefs::All().empty()) << "after Close the game is on an empty store";
}

TEST_F(PrefsFacade, UnreadableBackendFallsBackToAWorkingMemoryStore) {
    RecordingBackend::Record record;
    Log::Capture log;
    EXPECT_FALSE(Prefs::UseBackend(
        std::make_unique<RecordingBackend>(record, std::map<std::string, int>{{"a", 1}}, /*readable=*/false)));
    EXPECT_TRUE(log.Contains("disk unplugged"));
    // The seeded key must not show through: the failed load leaves an empty store, which still
    // accepts writes. The backend that could not be read is never asked to commit, so its data is
    // not overwritten.
    EXPECT_FALSE(Prefs::HasKey("a"));
    Prefs::SetInt("b", 2);
    EXPECT_TRUE(Prefs::Commit());
    EXPECT_EQ(Prefs::GetInt("b"), 2);
    EXPECT_EQ(record.calls, 0);
}

TEST_F(PrefsFacade, OverlongKeyIsRefusedWithAnErrorAndStoresNothing) {
    Log::Capture log;
    // One byte over the limit is refused, while a key of exactly kMaxKeyBytes is accepted further
    // down, which pins the limit as inclusive.
    const std::string longKey(Prefs::kMaxKeyBytes + 1, 'k');
    Prefs::SetInt(longKey, 5);
    EXPECT_TRUE(log.Contains("refused"));
    EXPECT_FALSE(Prefs::HasKey(longKey));
    EXPECT_FALSE(Prefs::HasPendingChanges());

    const std::string longestKey(Prefs::kMaxKeyBytes, 'k');
    Prefs::SetInt(longestKey, 5);
    EXPECT_EQ(Prefs::GetInt(longestKey), 5);
}

// ---- where the store lives -----------------------------------------------------------

struct PathCase {
    // Doubles as the test's name suffix, so it has to be made of characters that GoogleTest
    // accepts in a name.
    const char* name;
    const char* xdg;   ///< null: unset
    const char* home;  ///< null: unset
    const char* expected;
};

// Environment variables belong to the whole process, so both are saved before each case and put
// back afterwards, including the state of not being set.
class PrefsDefaultPath : public ::testing::TestWithParam<PathCase> {
protected:
    void SetUp() override {
        Save("XDG_DATA_HOME", savedXdg_);
        Save("HOME", savedHome_);
    }
    void TearDown() override {
        Restore("XDG_DATA_HOME", savedXdg_);
        Restore("HOME", savedHome_);
    }
    // Null removes the variable, while "" sets it to an empty value; the table needs the two kept
    // apart.
    static void Put(const char* name, const char* value) {
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }

private:
    static void Save(const char* name, std::optional<std::string>& slot) {
        // Copies the text, because the pointer from getenv may stop being valid once the variable
        // is changed. An unset variable leaves the slot without a value, which Restore turns back
        // into unset.
        if (const char* v = std::getenv(name)) slot = v;
    }
    static void Restore(const char* name, const std::optional<std::string>& slot) {
        Put(name, slot ? slot->c_str() : nullptr);
    }
    std::optional<std::string> savedXdg_, savedHome_;
};

TEST_P(PrefsDefaultPath, FollowsXdgDataHomeThenHome) {
    const PathCase& c = GetParam();
    Put("XDG_DATA_HOME", c.xdg);
    Put("HOME", c.home);
    EXPECT_EQ(Prefs::DefaultPath(), c.expected);
}

// XDG_DATA_HOME wins only when it holds an absolute path. Unset, empty and relative values all
// lead to .local/share under HOME, and the same folder and file name are appended either way.
INSTANTIATE_TEST_SUITE_P(
    Table, PrefsDefaultPath,
    ::testing::Values(
        PathCase{"XdgSet", "/data/xdg", "/home/ana", "/data/xdg/coffee-idle/prefs.db"},
        PathCase{"XdgUnset", nullptr, "/home/ana", "/home/ana/.local/share/coffee-idle/prefs.db"},
        PathCase{"XdgEmpty", "", "/home/ana", "/home/ana/.local/share/coffee-idle/prefs.db"},
        PathCase{"XdgRelativeIsIgnored", "rel/dir", "/home/ana", "/home/ana/.local/share/coffee-idle/prefs.db"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
