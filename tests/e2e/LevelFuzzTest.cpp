// Generated malformed copies of the real levels folder, a few hundred of them, each judged
// by the level checker and then started the way the game starts: the checker and the game
// agree, every problem names its file, and a level that passes runs its first frames. A
// crash, a sanitizer report or a hang fails the test. Seeded, so every run makes the same
// variants; each family of damage is its own test.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/app/Engine.h"
#include "platform/data/Levels.h"
#include "platform/data/Value.h"
#include "platform/input/Input.h"
#include "platform/prefs/Prefs.h"
#include "support/EngineTest.h"

namespace fs = std::filesystem;

namespace {

// Reads the bytes unchanged, since binary mode does no newline translation. A file that cannot be
// opened gives an empty string instead of an error.
std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Replaces the whole content. The stream is a temporary, so it is flushed and closed when the
// statement ends, and a later Slurp of the same path sees the new text.
void Spit(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// The damage one variant does, given the folder, its JSON files (relative) and a generator.
using Damage = std::function<void(const fs::path& folder, const std::vector<std::string>& files, std::mt19937& rng)>;

// Gives an index from 0 to n - 1. With n == 0 it returns 0 and draws nothing from the generator.
// The standard fixes the output of mt19937 but not that of its distributions, so a plain remainder
// gives the same picks with every library.
size_t Pick(std::mt19937& rng, size_t n) { return n ? size_t(rng() % n) : 0; }
template <class T>
const T& PickOf(std::mt19937& rng, const std::vector<T>& from) {
    // `from` must not be empty: Pick would return 0 and the index would be out of range. The
    // result refers into `from`, so a caller passing a temporary vector has to copy the value
    // within the same statement.
    return from[Pick(rng, from.size())];
}

std::string Repeat(const std::string& s, size_t n) {
    std::string out;
    out.reserve(s.size() * n);
    for (size_t i = 0; i < n; ++i) out += s;
    return out;
}

// Every node of a parsed file, found without recursion.
std::vector<Value*> Nodes(Value& root) {
    // `open` is the stack of nodes still to be expanded, `all` the result with the root first. The
    // pointers lead into the tree itself, so they hold only until a container above them is
    // resized or replaced.
    std::vector<Value*> all{&root}, open{&root};
    while (!open.empty()) {
        Value* v = open.back();
        open.pop_back();
        if (v->IsArray())
            for (auto& e : v->AsArray()) {
                all.push_back(&e);
                open.push_back(&e);
            }
        if (v->IsObject())
            for (auto& [k, e] : v->AsMembers()) {
                all.push_back(&e);
                open.push_back(&e);
            }
    }
    return all;
}

// Edits one parsed file through `edit` (which may decline by returning false).
void EditParsed(const fs::path& folder, const std::vector<std::string>& files, std::mt19937& rng,
                const std::function<bool(Value& root, std::vector<Value*>& nodes, std::mt19937&)>& edit) {
    const fs::path file = folder / PickOf(rng, files);
    Value root;
    std::string error;
    // A file that does not parse stays as it is, and this variant then goes undamaged.
    if (!Value::ParseJson(Slurp(file), root, error)) return;
    auto nodes = Nodes(root);
    if (edit(root, nodes, rng)) Spit(file, root.ToJson());
}

// Replaces one value of one file (a number, when `numbersOnly`) by the JSON text `make`
// gives for the old value's text, which need not be valid JSON.
void ReplaceAValue(const fs::path& folder, const std::vector<std::string>& files, std::mt19937& rng, bool numbersOnly,
                   const std::function<std::string(const std::string& old, std::mt19937&)>& make) {
    // The mark stands in for the chosen value while the tree is turned into text, because the
    // replacement may be something a Value cannot hold. It must not occur elsewhere in the level,
    // as the first match is the one replaced.
    static const std::string kMark = "@@damage@@";
    std::string old, raw;
    const fs::path file = folder / PickOf(rng, files);
    Value root;
    std::string error;
    if (!Value::ParseJson(Slurp(file), root, error)) return;
    std::vector<Value*> candidates;
    for (Value* v : Nodes(root))
        if (!numbersOnly || v->IsNumber()) candidates.push_back(v);
    if (candidates.empty()) return;
    Value* target = PickOf(rng, candidates);
    // Taken before the mark overwrites the target. The candidates include the root, so `old` can
    // be the whole file.
    old = target->ToJson();
    *target = Value(kMark);
    std::string text = root.ToJson();
    // The search includes the quotes around the mark, hence the + 2: 12 characters go for a mark
    // of 10. With 1e400 as the new text, {"a": "@@damage@@"} becomes {"a": 1e400}, a bare number
    // and not a string.
    text.replace(text.find("\"" + kMark + "\""), kMark.size() + 2, make(old, rng));
    Spit(file, text);
}

// Sets one member of settings.json to raw JSON text, or only removes it when `raw` is empty. The
// old member goes first, so the key does not appear twice.
void WriteSettingsMember(const fs::path& folder, const std::string& key, const std::string& raw) {
    Value settings;
    std::string error;
    if (!Value::ParseJson(Slurp(folder / "settings.json"), settings, error)) return;
    auto& members = settings.AsMembers();
    members.erase(std::remove_if(members.begin(), members.end(), [&](const auto& m) { return m.first == key; }),
                  members.end());
    std::string text = settings.ToJson();
    // Position 1 is just behind the opening brace. The comma is needed only when other members
    // follow: "physicsStep" with raw 0 gives {"physicsStep": 0,...} before the remaining ones, and
    // {"physicsStep": 0} when there are none.
    if (!raw.empty()) text.insert(1, "\"" + key + "\": " + raw + (members.empty() ? "" : ","));
    Spit(folder / "settings.json", text);
}

// One kind of damage and how many variants of it to make. The name also seeds the generator and
// ends the test's name, so renaming a family changes its variants, and the name must be unique and
// made of letters, digits or underscores.
struct Family {
    const char* name;
    int variants;
    Damage damage;
};
// GoogleTest finds this by argument lookup and prints the family's name; without it a failure
// would show the raw bytes of the struct.
void PrintTo(const Family& f, std::ostream* os) { *os << f.name; }

// Literals that overflow different types: 1e400 is beyond a double, 1e39 and -3.5e38 fit a double
// but not a float, 3000000000 is beyond a signed 32-bit integer, and -9223372036854775809 is one
// below the smallest signed 64-bit one. 1e-400 is too small for a double instead.
const std::vector<std::string> kOutOfRange = {"1e400",  "-1e400", "1e39", "-3.5e38", "1e300", "3000000000",
                                              "18446744073709551615", "-9223372036854775809", "1e-400"};
// All of these are valid JSON, so the damage lies in the type or the meaning and not in the
// syntax. A pick may happen to have the type of the value it replaces.
const std::vector<std::string> kOtherValues = {"\"x\"", "\"\"",  "true", "false", "null", "[]",   "{}",  "[1, 2, 3]",
                                               "{\"ref\": \"nowhere\"}", "{\"asset\": \"nothing\"}", "0", "-1"};

const Family kFamilies[] = {
    {"TruncatedFiles", 40,
     [](const fs::path& folder, const std::vector<std::string>& files, std::mt19937& rng) {
         const fs::path file = folder / PickOf(rng, files);
         std::string text = Slurp(file);
         // The kept length is at most size - 1, so a file that had content loses at least its last
         // byte and may end up empty.
         Spit(file, text.substr(0, Pick(rng, text.size())));
     }},
    {"ByteEdits", 40,
     [](const fs::path& folder, const std::vector<std::string>& files, std::mt19937& rng) {
         const fs::path file = folder / PickOf(rng, files);
         std::string text = Slurp(file);
         // Mostly characters with a meaning in JSON, plus a control character and 0xff, a byte
         // that never occurs in UTF-8.
         static const std::string kBytes = "{}[]\",:0-e\\\x01\xff";
         // One to three edits. Erasing can use up a very short file, and the loop then stops
         // because there is no position left to edit.
         for (int edits = 1 + int(Pick(rng, 3)); edits > 0 && !text.empty(); --edits) {
             const size_t at = Pick(rng, text.size());
             switch (Pick(rng, 3)) {
                 case 0: text.erase(at, 1); break;
                 case 1: text.insert(at, 1, kBytes[Pick(rng, kBytes.size())]); break;
                 default: text[at] = kBytes[Pick(rng, kBytes.size())]; break;
             }
         }
         Spit(file, text);
     }},
    {"NumbersOutOfRange", 40,
     [](const fs::path& folder, const std::vector<std::string>& files, std::mt19937& rng) {
         ReplaceAValue(folder, files, rng, true,
                       [](const std::string&, std::mt19937& r) { return PickOf(r, kOutOfRange); });
     }},
    {"ValuesOfOtherTypes", 40,
     [](const fs::path& folder, const std::vector<std::string>& files, std::mt19937& rng) {
         ReplaceAValue(folder, files, rng, false,
                       [](const std::string&, std::mt19937& r) { return PickOf(r, kOtherValues); });
     }},
    {"DeepNesting", 30,
     [](const fs::path& folder, const std::vector<std::string>& files, std::mt19937& rng) {
         const size_t depth = PickOf(rng, std::vector<size_t>{65, 3000, 100000});
         if (Pick(rng, 2) == 0) {
             // The old value stays intact in the middle, so only the brackets around it are wrong.
             ReplaceAValue(folder, files, rng, false, [depth](const std::string& old, std::mt19937&) {
                 return Repeat("[", depth) + old + Repeat("]", depth);
             });
         } else {
             ReplaceAValue(folder, files, rng, false, [depth](const std::string&, std::mt19937&) {
                 // Every repeat opens an object and an array, so a depth of 3000 nests 6000 levels
                 // here, against 3000 in the bracket form above.
                 return Repeat(R"({"children": [)", depth) + "{}" + Repeat("]}", depth);
             });
         }
     }},
    {"OversizedValues", 30,
     [](const fs::path& folder, const std::vector<std::string>& files, std::mt19937& rng) {
         switch (Pick(rng, 4)) {
             case 0:  // a long array, or a long curve, in place of any array
                 EditParsed(folder, files, rng, [](Value&, std::vector<Value*>& nodes, std::mt19937& r) {
                     std::vector<Value*> arrays;
                     for (Value* v : nodes)
                         if (v->IsArray() && v->Size() > 0) arrays.push_back(v);
                     if (arrays.empty()) return false;
                     Value* a = PickOf(r, arrays);
                     // Copied, not referenced: assigning to *a below destroys the element it came
                     // from.
                     const Value first = (*a)[0];
                     // An array whose first element is a pair is taken for a curve and gets 100000
                     // rising points [0, 0], [1, 1] and so on. Other arrays get 5000 copies of
                     // their first element.
                     const bool curve = first.IsArray() && first.Size() == 2;
                     Value::Array grown;
                     for (int i = 0; i < (curve ? 100000 : 5000); ++i)
                         grown.push_back(curve ? Value::MakeArray({Value(i), Value(i)}) : first);
                     *a = Value::MakeArray(std::move(grown));
                     return true;
                 });
                 break;
             case 1:  // pools that would make millions of copies, wherever a size is set
                 for (const auto& f : files) {
                     Value root;
                     std::string error;
                     if (!Value::ParseJson(Slurp(folder / f), root, error)) continue;
                     bool any = false;
                     for (Value* v : Nodes(root))
                         if (v->IsObject() && v->Has("initialPoolSize")) {
                             v->Set("initialPoolSize", Value(5000000));
                             any = true;
                         }
                     if (any) Spit(folder / f, root.ToJson());
                 }
                 break;
             case 2:
                 WriteSettingsMember(folder, "physicsStep",
                                     PickOf(rng, std::vector<std::string>{"1e-9", "1e-30", "0", "-0.02", "0.5"}));
                 break;
             default:
                 WriteSettingsMember(folder, "autosaveInterval",
                                     PickOf(rng, std::vector<std::string>{"0", "1e-6", "-5", "86400", "\"5\""}));
                 break;
         }
     }},
    {"SceneLists", 30,
     [](const fs::path& folder, const std::vector<std::string>& files, std::mt19937& rng) {
         // These names are used when the level has no such file. Otherwise the loop leaves the
         // last match in the sorted list, so the scene list names a file that exists but is no
         // scene.
         std::string aTemplate = "templates/none.json", anAsset = "assets/none.json";
         for (const auto& f : files) {
             if (f.rfind("templates/", 0) == 0) aTemplate = f;
             if (f.rfind("assets/", 0) == 0) anAsset = f;
         }
         const std::vector<std::string> lists = {
             "",  // no list at all
             "[]", "\"boot.json\"", "[1]", "[\"\"]", "[\"boot.json\"]", "[\"boot.json\", \"\"]",
             "[\"boot.json\", \"../../..\"]", "[\"boot.json\", \"/etc/hostname\"]",
             "[\"boot.json\", \"" + aTemplate + "\"]", "[\"boot.json\", \"" + anAsset + "\"]",
             "[\"boot.json\", \"settings.json\"]", "[\"boot.json\", \"templates\"]", "[\"boot.json\", \"missing.json\"]",
             "[\"boot.json\", \"boot.json\"]", "[\"boot.json\", \".\"]", "[\"boot.json\", null]",
         };
         WriteSettingsMember(folder, "scenes", PickOf(rng, lists));
     }},
    {"DamagedFilesAndFolders", 30,
     [](const fs::path& folder, const std::vector<std::string>& files, std::mt19937& rng) {
         const fs::path file = folder / PickOf(rng, files);
         switch (Pick(rng, 6)) {
             case 0: fs::remove(file); break;
             case 1:
                 // The file has to go first, since a directory cannot be created over it. The path
                 // then exists but cannot be read as a file.
                 fs::remove(file);
                 fs::create_directory(file);
                 break;
             case 2: Spit(file, PickOf(rng, std::vector<std::string>{"", "NaN", "[]", "null", "\"text\"", "1e400"})); break;
             case 3: {
                 std::string garbage(512, '\0');
                 for (char& c : garbage) c = char(rng());
                 Spit(file, garbage);
                 break;
             }
             // Picks 4 and 5 both land here, so a third of the draws replace a whole folder.
             default: {
                 const fs::path sub = folder / (Pick(rng, 2) ? "assets" : "templates");
                 fs::remove_all(sub);
                 Spit(sub, "a file where a folder belongs");
                 break;
             }
         }
     }},
    {"RemovedMembers", 40,
     [](const fs::path& folder, const std::vector<std::string>& files, std::mt19937& rng) {
         EditParsed(folder, files, rng, [](Value&, std::vector<Value*>& nodes, std::mt19937& r) {
             std::vector<Value*> objects;
             for (Value* v : nodes)
                 if (v->IsObject() && v->Size() > 0) objects.push_back(v);
             if (objects.empty()) return false;
             auto& members = PickOf(r, objects)->AsMembers();
             // Only objects with members were collected, so there is one to erase. The erase
             // invalidates pointers in `nodes` to members of this object, which is why nothing
             // uses them afterwards.
             members.erase(members.begin() + long(Pick(r, members.size())));
             return true;
         });
     }},
};

// A problem line names a file of the folder, then its JSON path or straight away what is wrong.
bool NamesAFile(const std::string& line, const std::set<std::string>& names) {
    // The separator is part of the match: "boot.json: ..." and "boot.json /..." pass, while a
    // longer name that merely begins with boot.json does not.
    for (const auto& n : names)
        if (line.rfind(n + ": ", 0) == 0 || line.rfind(n + " /", 0) == 0) return true;
    return false;
}

class LevelFuzzTest : public EngineTest, public ::testing::WithParamInterface<Family> {
protected:
    // `pristine` is copied once and never damaged; `folder` is made anew from it for every
    // variant.
    fs::path pristine, folder;
    std::vector<std::string> files;  // the JSON files of the real level, relative
    std::set<std::string> names;     // what a problem may start with

    void SetUp() override {
        EngineTest::SetUp();
        char t[] = "/tmp/coffee-fuzz-XXXXXX";
        const fs::path tmp = mkdtemp(t);
        pristine = tmp / "pristine";
        folder = tmp / "levels";
        fs::copy(COFFEE_SOURCE_LEVELS, pristine, fs::copy_options::recursive);
        for (const auto& e : fs::recursive_directory_iterator(pristine))
            if (e.path().extension() == ".json") files.push_back(fs::relative(e.path(), pristine).string());
        // Directory iteration has no fixed order. Without the sort the same seed would pick
        // different files on another machine.
        std::sort(files.begin(), files.end());
        names = {files.begin(), files.end()};
        // A problem may also start with one of the two folders, or with the full path of the
        // settings file, which is how the checker is given it.
        names.insert({"assets", "templates", "settings.json", (folder / "settings.json").string()});
        Prefs::UseMemory();
    }
    void TearDown() override {
        // Also covers a test that left its loop early through a failed ASSERT with the game still
        // running. The folders go last, after the engine has been shut down.
        Engine::Shutdown();
        Input::Reset();
        Prefs::UseMemory();
        EngineTest::TearDown();
        fs::remove_all(pristine.parent_path());
    }
};

// The same seed for a family on every machine: FNV-1a of its name.
uint32_t SeedOf(const char* name) {
    uint32_t h = 2166136261u;
    // The cast keeps a character above 127 from being sign-extended, and the unsigned product
    // wraps modulo 2^32 as the hash requires.
    for (const char* c = name; *c; ++c) h = (h ^ uint8_t(*c)) * 16777619u;
    return h;
}

TEST_P(LevelFuzzTest, EveryVariantIsJudgedAlikeAndNeverCrashes) {
    const Family& family = GetParam();
    // One generator runs through all variants of the family, so a variant depends on the draws
    // before it and cannot be reproduced without them.
    std::mt19937 rng(SeedOf(family.name));
    int refused = 0;
    for (int v = 0; v < family.variants; ++v) {
        SCOPED_TRACE(std::string(family.name) + " variant " + std::to_string(v));
        // Starting from a fresh copy keeps damage from adding up, and clears away folders that
        // were turned into files.
        fs::remove_all(folder);
        fs::copy(pristine, folder, fs::copy_options::recursive);
        family.damage(folder, files, rng);

        const std::vector<std::string> checked = Levels::Check((folder / "settings.json").string());
        for (const auto& line : checked) EXPECT_TRUE(NamesAFile(line, names)) << line;

        // The previous variant's engine, input and stored preferences must not influence this one,
        // so all three are reset before the level is opened.
        ResetEngine();
        Input::Reset();
        Prefs::UseMemory();
        const bool opened = Engine::Open(folder.string());
        // The game says what the checker says (the checker may add that the very file it
        // was pointed at is missing).
        EXPECT_EQ(opened, checked.empty());
        // Checked in one direction only: what the game reports must be among the checker's lines,
        // while extra lines from the checker are allowed.
        for (const auto& line : Engine::Problems())
            EXPECT_NE(std::find(checked.begin(), checked.end(), line), checked.end()) << line;
        if (!opened) {
            ++refused;
            continue;
        }
        // Reached only by variants that both sides accepted, so failing to start is an error here
        // and not a refusal.
        ASSERT_TRUE(Engine::Start(0));
        for (int f = 0; f < 30; ++f) Engine::Frame(Engine::kHeadlessFrameTime);
        Engine::Shutdown();
    }
    // The family's damage reaches the level (a generator that changed nothing would pass).
    EXPECT_GT(refused, 0);
}

// The name function makes the tests end in the family's name, such as TruncatedFiles, instead of
// an index, so a single family can be chosen with a filter.
INSTANTIATE_TEST_SUITE_P(Damage, LevelFuzzTest, ::testing::ValuesIn(kFamilies),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
