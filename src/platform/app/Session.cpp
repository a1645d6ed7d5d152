/*
 * Keeps the process's current recorder or player and hands it to Input as a tap, while the frame
 * loop asks here for each frame's time. Both ways of starting call End first, so a recorder and a
 * player are never held together. A recording begins with the build, the level's hash, the seed
 * and the store. ReadReplay and CheckLevel compare the first two with this run, and RestoreStore
 * puts the store back.
 */
#include "platform/app/Session.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>
#include <vector>

#include "platform/app/BuildId.h"
#include "platform/app/Engine.h"
#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/input/ReplayPlayer.h"
#include "platform/input/ReplayRecorder.h"
#include "platform/prefs/Prefs.h"

namespace {

struct State {
    std::shared_ptr<ReplayRecorder> recorder;
    std::shared_ptr<ReplayPlayer> player;
};
State& Current() {
    static State s;
    return s;
}

// 64-bit FNV-1a: plenty to tell two levels apart; nothing here needs to resist a forger.
struct Fnv {
    uint64_t h = 0xcbf29ce484222325ull;
    void Add(std::string_view bytes) {
        // Through uint8_t because char may be signed: a byte above 0x7f would otherwise set the
        // upper bits too and hash differently from one platform to another.
        for (char c : bytes) h = (h ^ uint8_t(c)) * 0x100000001b3ull;
        h = (h ^ 0xff) * 0x100000001b3ull;  // ends each part, so "ab"+"c" is not "a"+"bc"
    }
};

std::string Hex(uint64_t v) {
    // Sixteen digits and the closing zero. Leading zeros are kept, so 0x1f gives
    // "000000000000001f".
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}

}  // namespace

namespace Session {

bool ReadReplay(const std::string& path, Replay& out, std::string& error) {
    if (!ReplayFile::Read(path, out, error)) return false;
    if (out.build != BuildId()) {
        // Quotes out.build, so it has to be put together before `out` is emptied.
        error = "it was recorded by another build of coffee-idle (build " + out.build + "; this is build " +
                BuildId() + "); replay it with the build that recorded it";
        out = Replay{};
        return false;
    }
    return true;
}

bool CheckLevel(const Replay& replay, const std::string& levelsFolder, std::string& error) {
    const std::string here = LevelIdentity(levelsFolder);
    if (replay.levels == here) return true;
    error = "it was recorded with another level (level " + replay.levels + "; the level in " + levelsFolder +
            " is " + here + "); replay it with --levels naming the level it was recorded with";
    return false;
}

void RestoreStore(const Replay& replay) {
    // Keys the recorded run did not have must go too, or the replay could read a value the
    // recording never saw.
    Prefs::DeleteAll();
    for (const auto& [key, value] : replay.store) Prefs::SetInt(key, value);
    Prefs::Commit();
}

void StartRecording(uint32_t seed, bool autoplay, const std::string& levelsFolder) {
    End();
    Replay start;
    start.build = BuildId();
    start.levels = LevelIdentity(levelsFolder);
    start.seed = seed;
    start.autoplay = autoplay;
    start.store = Prefs::All();
    Current().recorder = std::make_shared<ReplayRecorder>(std::move(start));
    Input::SetTap(Current().recorder);
}

void StartReplay(Replay replay) {
    End();
    Current().player = std::make_shared<ReplayPlayer>(std::move(replay));
    Input::SetTap(Current().player);
}

bool Recording() { return bool(Current().recorder); }
bool Replaying() { return bool(Current().player); }

// The player goes first: a focus change in its recorded input is then taken by the loop below at
// once, not one frame late.
void BetweenFrames() {
    if (ReplayPlayer* player = Current().player.get()) player->BeforeFrame();
    for (bool focused : Input::TakeFocusChanges()) Engine::Focus(focused);
}

// When this returns false `dt` has not been written, so the caller must not use it.
bool NextFrame(float live, float& dt) {
    if (ReplayPlayer* player = Current().player.get()) {
        if (!player->HasFrame()) return false;
        dt = player->NextFrameTime();
        return true;
    }
    dt = live;
    if (ReplayRecorder* recorder = Current().recorder.get()) recorder->Frame(dt);
    return true;
}

bool WriteRecording(const std::string& path, std::string& error) {
    ReplayRecorder* recorder = Current().recorder.get();
    // The comma expression sets the message and then yields false.
    if (!recorder) return error = "nothing was recorded", false;
    return ReplayFile::Write(path, recorder->Recording(), error);
}

void End() {
    State& s = Current();
    // Input's tap is cleared only if a recorder or player was held here.
    if (s.recorder || s.player) Input::SetTap(nullptr);
    s.recorder.reset();
    s.player.reset();
}

// With no .json file found, or a folder that cannot be opened, nothing is hashed and the result is
// Fnv's start value, "cbf29ce484222325".
std::string LevelIdentity(const std::string& folder) {
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && it->path().extension() == ".json") files.push_back(it->path());
    // Directory iteration has no fixed order, and the hash depends on order.
    std::sort(files.begin(), files.end());
    Fnv fnv;
    for (const fs::path& f : files) {
        // Relative and with forward slashes, so the same level gives the same hash wherever its
        // folder lies.
        fnv.Add(fs::relative(f, folder, ec).generic_string());
        std::ifstream in(f, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        fnv.Add(text);
    }
    return Hex(fnv.h);
}

}  // namespace Session
