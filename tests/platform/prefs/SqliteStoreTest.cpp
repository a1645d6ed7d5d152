// The preference store on a real SQLite file: what reaches the file and when, what a
// reopened file holds, and what happens to a file that is damaged or not ours.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "PrefsOps.h"
#include "TempFolder.h"
#include "platform/core/Log.h"
#include "platform/prefs/Prefs.h"
#include "platform/prefs/SqlitePrefsBackend.h"

namespace fs = std::filesystem;

namespace {

using Entries = std::vector<std::pair<std::string, int>>;

// A map iterates in key order, so the result is sorted by key. Comparing two such lists with ==
// therefore needs the other side in key order as well.
Entries ToEntries(const std::map<std::string, int>& map) { return {map.begin(), map.end()}; }

// What another process opening the file right now would find.
Entries ReadFromOutside(const std::string& path) {
    auto reader = SqlitePrefsBackend::Open(path);
    std::map<std::string, int> stored;
    std::string error;
    // The null check comes first, so a failed open is reported as a test failure instead of
    // crashing on LoadAll. The returned list is then empty.
    EXPECT_TRUE(reader && reader->LoadAll(stored, error)) << error;
    return ToEntries(stored);
}

class SqliteStore : public ::testing::Test {
protected:
    // Prefs is reached through static calls, so its state outlives a test. TearDown runs before
    // the fixture's members are destroyed, which takes Prefs off the file before TempFolder
    // deletes the folder under it.
    void TearDown() override { Prefs::UseMemory(); }
    TempFolder dir;
    // Built from dir, so it must stay declared after it: members are initialised in declaration
    // order.
    const std::string path = dir.File("prefs.db");
};

// ---- batching on the file ------------------------------------------------------------

class SqliteStoreBatching : public SqliteStore, public ::testing::WithParamInterface<OpsCase> {};

TEST_P(SqliteStoreBatching, FileChangesOnlyAtCommitAndReopenSeesExactlyThat) {
    const OpsCase& c = GetParam();
    // The first commit gives the file a known state, so the operations that follow have existing
    // keys to change as well as new ones to add.
    ASSERT_TRUE(Prefs::OpenFile(path));
    for (const auto& [key, value] : kOpsInitial) Prefs::SetInt(key, value);
    ASSERT_TRUE(Prefs::Commit());

    ApplyOps(c.ops);
    // Read through a second backend while Prefs still has the file open, so it shows what is
    // stored rather than what Prefs holds in memory.
    EXPECT_EQ(ReadFromOutside(path), ToEntries(kOpsInitial)) << "nothing may reach the file before Commit";
    ASSERT_TRUE(Prefs::Commit());
    EXPECT_EQ(ReadFromOutside(path), c.final);

    // Without this Close the next OpenFile would meet a path that is already open and keep the
    // values in memory, and the last check would prove nothing about the file.
    Prefs::Close();
    ASSERT_TRUE(Prefs::OpenFile(path));
    EXPECT_EQ(Prefs::All(), c.final);
}

INSTANTIATE_TEST_SUITE_P(Table, SqliteStoreBatching, ::testing::ValuesIn(OpsCases()),
                         [](const auto& info) { return info.param.name; });

TEST_F(SqliteStore, KeysAreStoredVerbatimAndValuesKeepAll32Bits) {
    // The explicit length 10 keeps the bytes after the embedded zero, which a plain C string would
    // cut to "nul". The literal before "ber" is split because b and e are hex digits and would be
    // read as part of the \xbc escape. The last key is exactly as long as kMaxKeyBytes, the
    // longest length expected to be stored.
    const Entries written = {
        {"", 1},
        {std::string("nul\0inside", 10), 2},
        {"\"; DROP TABLE kv; --", 3},
        {"Kaffee \xe2\x98\x95 \xc3\xbc" "ber", 4},
        {"it's", INT_MIN},
        {"with space", INT_MAX},
        {std::string(Prefs::kMaxKeyBytes, 'x'), -1},
    };
    ASSERT_TRUE(Prefs::OpenFile(path));
    for (const auto& [key, value] : written) Prefs::SetInt(key, value);
    Prefs::Close();  // commits on the way out, as the quit path does

    // The capture starts after the writing session, so the check for an empty log covers the
    // reopening alone.
    Log::Capture log;
    ASSERT_TRUE(Prefs::OpenFile(path));
    Entries expected = written;
    // All() is expected in key order. std::string compares bytes as unsigned values, so bytes
    // above 0x7f sort after ASCII, and the empty key comes first.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Prefs::All(), expected);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(SqliteStore, ReopeningTheOpenFileKeepsItsPendingWrites) {
    ASSERT_TRUE(Prefs::OpenFile(path));
    Prefs::SetInt("unsaved", 5);
    // There is no Commit between the write and this second open, so the value can only come from
    // the pending state. Reloading from the file here would lose it.
    ASSERT_TRUE(Prefs::OpenFile(path));
    EXPECT_EQ(Prefs::GetInt("unsaved"), 5);
}

TEST_F(SqliteStore, CreatesMissingFoldersOnTheWay) {
    const std::string deep = dir.File("a/b/c/prefs.db");
    ASSERT_TRUE(Prefs::OpenFile(deep));
    Prefs::SetInt("k", 1);
    Prefs::Close();
    EXPECT_EQ(ReadFromOutside(deep), (Entries{{"k", 1}}));
}

TEST_F(SqliteStore, NoUsablePathFallsBackToMemoryAndSaysWhy) {
    // A plain file takes the place of a parent folder, so the folder cannot be created and no
    // database can be opened below it.
    TempFolder::WriteBytes(dir.File("blocker"), "a plain file where a folder should be");
    Log::Capture log;
    EXPECT_FALSE(Prefs::OpenFile(dir.File("blocker/prefs.db")));
    EXPECT_TRUE(log.Contains("blocker"));
    EXPECT_TRUE(log.Contains("in memory"));

    Prefs::SetInt("still", 1);
    // After the fallback Commit still reports success, so callers need no separate path for a
    // store without a file.
    EXPECT_TRUE(Prefs::Commit());
    EXPECT_EQ(Prefs::GetInt("still"), 1);
    EXPECT_EQ(TempFolder::ReadBytes(dir.File("blocker")), "a plain file where a folder should be");
}

// ---- damaged files -------------------------------------------------------------------

std::string RandomBytes(size_t count, unsigned seed) {
    // The generator's output is fixed by the standard for a given seed, so a failing case can be
    // repeated with the same bytes. The cast keeps the low 8 bits of each number.
    std::mt19937 rng(seed);
    std::string bytes(count, '\0');
    for (char& b : bytes) b = static_cast<char>(rng());
    return bytes;
}

// A healthy store large enough to span many pages, closed so the WAL is folded back in.
void WriteHealthyStore(const std::string& path) {
    // A failed ASSERT in this helper returns from the helper alone; the test that called it
    // carries on.
    ASSERT_TRUE(Prefs::OpenFile(path));
    for (int i = 0; i < 3000; ++i) Prefs::SetInt("progress.entry." + std::to_string(i), i);
    Prefs::Close();
    ASSERT_FALSE(fs::exists(path + "-wal"));
    // More than 65536 bytes, so the cases that cut the file in half or overwrite bytes 12288 to
    // 24575 damage stored content and stay inside the file.
    ASSERT_GT(fs::file_size(path), 16u * 4096u);
}

// A database some other program made: `sql` runs on a new file at `path`.
void WriteDatabase(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    // sqlite3_exec allocates the message, so SQLite's own function must free it. On success the
    // pointer is still null, and freeing null does nothing.
    sqlite3_free(error);
    sqlite3_close(db);
}

// One way to spoil the file at the store's path. The name becomes part of the test's name, so it
// must be unique and hold just letters, digits or underscores. The lambdas capture nothing, which
// lets them convert to the plain function pointer. A row that leaves out kind is expected under
// "damaged".
struct DamageCase {
    const char* name;
    void (*make)(const std::string& path);
    const char* kind = "damaged";  ///< the word in the name it is moved to
};

const DamageCase kDamageCases[] = {
    {"GarbageBytes", [](const std::string& p) { TempFolder::WriteBytes(p, RandomBytes(8192, 1)); }},
    {"TextFile", [](const std::string& p) { TempFolder::WriteBytes(p, "coins=100\nlevel=3\n"); }},
    {"SqliteHeaderGarbageBody",
     [](const std::string& p) {
         // The length 16 includes the zero that ends SQLite's file signature. With 8176 random
         // bytes the file is 8192 bytes long, so a check of the signature alone would accept it.
         TempFolder::WriteBytes(p, std::string("SQLite format 3\0", 16) + RandomBytes(8176, 2));
     }},
    {"TruncatedStore",
     [](const std::string& p) {
         WriteHealthyStore(p);
         fs::resize_file(p, fs::file_size(p) / 2);
     }},
    {"OverwrittenPages",
     [](const std::string& p) {
         WriteHealthyStore(p);
         std::string bytes = TempFolder::ReadBytes(p);
         // The start of the file stays intact, so it still looks like a database from its header
         // and the damage lies further in.
         for (size_t i = 4096 * 3; i < 4096 * 6; ++i) bytes[i] = static_cast<char>(0xA5);
         TempFolder::WriteBytes(p, bytes);
     }},
    {"GarbageWithStaleWal",
     [](const std::string& p) {
         TempFolder::WriteBytes(p, RandomBytes(4096, 3));
         TempFolder::WriteBytes(p + "-wal", RandomBytes(5000, 4));
     }},
    {"TruncatedStoreWithLiveWal",
     [](const std::string& p) {
         // The last commits are still in the WAL: it holds progress, so it must survive
         // the move untouched rather than be folded into (or dropped beside) the bad file.
         WriteHealthyStore(p);
         ASSERT_TRUE(Prefs::OpenFile(p));
         Prefs::SetInt("progress.latest", 1);
         ASSERT_TRUE(Prefs::Commit());
         // Has to be read while the store is open, because Close leaves no -wal file behind, as
         // WriteHealthyStore asserts.
         const std::string wal = TempFolder::ReadBytes(p + "-wal");
         Prefs::Close();  // folds the WAL back in; put it back as a crash would leave it
         TempFolder::WriteBytes(p + "-wal", wal);
         fs::resize_file(p, fs::file_size(p) / 2);
     }},
    {"FolderInTheWay",
     [](const std::string& p) {
         fs::create_directory(p);
         TempFolder::WriteBytes(p + "/note.txt", "kept");
     }},
    // Sound databases that are not ours: nothing of them may change, not even the journal mode.
    {"OtherProgramsTables",
     [](const std::string& p) {
         WriteDatabase(p, "CREATE TABLE notes(id INTEGER PRIMARY KEY, body TEXT);"
                          "INSERT INTO notes(body) VALUES('shopping list');");
     },
     "foreign"},
    {"KvTableOfOtherColumns",
     [](const std::string& p) {
         WriteDatabase(p, "CREATE TABLE kv(name TEXT, data BLOB, stamp REAL); INSERT INTO kv VALUES('a', x'00', 1.5);");
     },
     "foreign"},
    {"OurTableBesideAnother",
     [](const std::string& p) {
         // The accounts table is what makes this file foreign although it also has a kv table. The
         // PlayerCashAmount row must not be loaded either: the test expects an empty store.
         WriteDatabase(p, "CREATE TABLE kv(key TEXT PRIMARY KEY, value INTEGER NOT NULL) WITHOUT ROWID;"
                          "INSERT INTO kv VALUES('PlayerCashAmount', 10); CREATE TABLE accounts(id, owner);");
     },
     "foreign"},
    {"ForeignInWalMode",
     [](const std::string& p) { WriteDatabase(p, "PRAGMA journal_mode=WAL; CREATE TABLE photos(path TEXT);"); },
     "foreign"},
};

// Everything under `folder`, file contents by relative name ("note.txt/" marks a folder),
// so a moved-aside folder can be compared whole.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
    // A plain file becomes a single entry under the empty name. Names inside a folder are relative
    // to root, so snapshots taken before and after a move compare equal although the root's path
    // changed.
    std::map<std::string, std::string> out;
    if (fs::is_directory(root)) {
        for (const auto& e : fs::recursive_directory_iterator(root))
            out[fs::relative(e.path(), root).string() + (e.is_directory() ? "/" : "")] =
                e.is_directory() ? "" : TempFolder::ReadBytes(e.path());
    } else {
        out[""] = TempFolder::ReadBytes(root);
    }
    return out;
}

// "prefs.db.<kind>-YYYYMMDD-HHMMSS", or with "-N" after it when that name was taken.
bool IsAsideName(const std::string& name, const std::string& kind) {
    const std::string prefix = "prefs.db." + kind + "-";
    // rfind with position 0 can match nowhere but at the start, so this is a prefix test.
    if (name.rfind(prefix, 0) != 0) return false;
    const std::string rest = name.substr(prefix.size());
    auto digits = [&](size_t from, size_t count) {
        return rest.size() >= from + count &&
               std::all_of(rest.begin() + from, rest.begin() + from + count, [](char c) { return c >= '0' && c <= '9'; });
    };
    // The order guards the indexing: rest[8] is looked at once eight digits are known to precede
    // it, and digits(9, 6) then proves a length of at least 15, which is 8 + 1 + 6.
    if (!digits(0, 8) || rest[8] != '-' || !digits(9, 6)) return false;
    if (rest.size() == 15) return true;
    // With "-2" appended the length is 17 and one digit is checked. A bare trailing "-" gives
    // length 16, where checking zero digits succeeds, so the size test has to reject it.
    return rest[15] == '-' && digits(16, rest.size() - 16) && rest.size() > 16;
}

// Sidecars moved along with the file are not counted: in a name ending in "-wal" the part after
// the last dash is not digits, so IsAsideName refuses it.
std::vector<std::string> AsideNames(const fs::path& folder, const std::string& kind = "damaged") {
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(folder))
        if (IsAsideName(e.path().filename().string(), kind)) found.push_back(e.path().string());
    std::sort(found.begin(), found.end());
    return found;
}

class DamagedStore : public SqliteStore, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedStore, IsMovedAsideWholeAndTheGameStartsOnAnEmptyStore) {
    const std::string kind = GetParam().kind;
    GetParam().make(path);
    // Taken before OpenFile, which moves the file away and puts a new store at the same path.
    const auto original = Snapshot(path);
    std::map<std::string, std::string> originalSidecars;
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        if (fs::exists(path + suffix)) originalSidecars[suffix] = TempFolder::ReadBytes(path + suffix);

    // Starts after make, since some cases use Prefs themselves and their log lines must not count
    // towards the single line expected below.
    Log::Capture log;
    ASSERT_TRUE(Prefs::OpenFile(path)) << "a damaged store must not stop the game";
    EXPECT_TRUE(Prefs::All().empty());

    const auto aside = AsideNames(dir.Path(), kind);
    // Must be an ASSERT, because the checks below index aside[0].
    ASSERT_EQ(aside.size(), 1u) << (log.Lines().empty() ? "nothing logged" : log.Lines()[0].text);
    // Compared as booleans: a diff of kilobytes of random bytes helps nobody.
    EXPECT_TRUE(Snapshot(aside[0]) == original) << "the damaged bytes are kept as they were";
    for (const auto& [suffix, bytes] : originalSidecars)
        EXPECT_TRUE(TempFolder::ReadBytes(aside[0] + suffix) == bytes) << suffix << " must travel unchanged";

    ASSERT_EQ(log.Lines().size(), 1u);
    const Log::Line& line = log.Lines()[0];
    EXPECT_EQ(line.level, Log::Level::Error);
    // The space after the path matters: the aside name begins with the same path followed by a
    // dot, so without it that name alone would satisfy the search.
    EXPECT_NE(line.text.find(path + " "), std::string::npos) << line.text;
    EXPECT_NE(line.text.find(aside[0]), std::string::npos) << line.text;

    // The fresh store at the original path is a working one.
    Prefs::SetInt("after", 1);
    ASSERT_TRUE(Prefs::Commit());
    Prefs::Close();
    EXPECT_EQ(SqlitePrefsBackend::CheckIntegrity(path), "ok");
    ASSERT_TRUE(Prefs::OpenFile(path));
    EXPECT_EQ(Prefs::All(), (Entries{{"after", 1}}));
    EXPECT_EQ(log.Lines().size(), 1u) << "the fresh store opens without complaint";
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedStore, ::testing::ValuesIn(kDamageCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SqliteStore, RepeatedDamageKeepsEveryDamagedCopy) {
    std::vector<std::string> written;
    // The rounds can fall within one second and so ask for the same aside name, which is where the
    // "-N" ending is needed. Seeds 10, 11 and 12 give different contents, so an overwritten copy
    // would show up as a missing one.
    for (unsigned i = 0; i < 3; ++i) {
        written.push_back(RandomBytes(4096, 10 + i));
        TempFolder::WriteBytes(path, written.back());
        Log::Capture log;
        ASSERT_TRUE(Prefs::OpenFile(path));
        // Needed before the next round, because opening a path that is already open would keep the
        // current store and not look at the new bytes.
        Prefs::Close();
    }
    std::vector<std::string> kept;
    for (const auto& name : AsideNames(dir.Path())) kept.push_back(TempFolder::ReadBytes(name));
    // Both lists are sorted by content, so the result does not depend on how the aside names sort.
    std::sort(kept.begin(), kept.end());
    std::sort(written.begin(), written.end());
    EXPECT_TRUE(kept == written) << kept.size() << " damaged copies kept";
}

TEST_F(SqliteStore, HealthyStorePassesTheCheckAndIsNotMoved) {
    WriteHealthyStore(path);
    EXPECT_EQ(SqlitePrefsBackend::CheckIntegrity(path), "ok");
    Log::Capture log;
    ASSERT_TRUE(Prefs::OpenFile(path));
    // One entry for each key written by WriteHealthyStore, so nothing was dropped on loading.
    EXPECT_EQ(Prefs::All().size(), 3000u);
    EXPECT_TRUE(AsideNames(dir.Path()).empty());
    EXPECT_TRUE(log.Lines().empty());
}

}  // namespace
