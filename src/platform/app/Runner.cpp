/*
 * Carries out one run from options to exit code. A level check returns at once; otherwise the
 * replay and display are checked, then the random seed, preference store and engine are set up in
 * that order, and the session starts replaying or recording. The window runner or the headless
 * loop plays the game, after which the dump and the recording are written while the world still
 * exists. Code 2 means the run was refused or did not start, 1 that a check or an output file
 * failed.
 */
#include "platform/app/Runner.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "platform/app/Engine.h"
#include "platform/app/Session.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/World.h"
#include "platform/data/Levels.h"
#include "platform/data/Reflection.h"
#include "platform/data/Value.h"
#include "platform/input/Replay.h"
#include "platform/prefs/Prefs.h"

namespace {
// Null until SetWindowRunner is called; RunGame reports a build without a window in that case.
WindowRunner& Window() {
    static WindowRunner r = nullptr;
    return r;
}

// Adds the object, then its children, to one flat array, so a parent comes before its descendants
// and the hierarchy shows only in each path.
void DumpObject(GameObject* go, Value& out) {
    Vec3 p = go->transform()->Position();
    Value o = Value::MakeObject();
    o.Set("path", go->Path());
    o.Set("name", go->Name());
    o.Set("tag", go->Tag());
    o.Set("active", go->ActiveInHierarchy());
    // Rounded to 0.1 mm so dumps compare cleanly between runs and read well.
    auto r = [](float f) { return Value(std::round(double(f) * 1e4) / 1e4); };
    // 1.23456 becomes 12345.6, rounds to 12346 and is written as 1.2346.
    o.Set("position", Value::MakeArray({r(p.x), r(p.y), r(p.z)}));
    // By class name, so a level designer sees what a running level holds.
    Value components = Value::MakeArray();
    for (const auto& c : go->Components()) components.Push(Value(c->GetTypeInfo().name));
    o.Set("components", std::move(components));
    out.Push(std::move(o));
    for (Transform* c : go->transform()->Children()) DumpObject(c->gameObject(), out);
}

int CheckLevel(const std::string& file) {
    auto problems = Levels::Check(file);
    if (problems.empty()) {
        std::printf("ok\n");
        return 0;
    }
    for (const auto& p : problems) std::printf("%s\n", p.c_str());
    return 1;
}

// A variable that is set but empty counts as missing. The offscreen driver counts as a display
// because SDL can draw with it without one.
bool HasDisplay() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && std::string(driver) == "offscreen") return true;
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

int RunHeadless(const Options& o) {
    if (!Engine::Start(0)) return 2;
    double seconds = o.seconds.value_or(10.0);
    // Adding 0.5 rounds to the nearest frame. The float 1/60 is slightly too large, so 10 seconds
    // give about 599.99997, which would be cut to 599 instead of 600.
    const long frames = long(seconds / double(Engine::kHeadlessFrameTime) + 0.5);
    for (long i = 0;; ++i) {
        Session::BetweenFrames();
        // A replay runs as long as its recording; anything else for --seconds.
        if (!Session::Replaying() && i >= frames) break;
        float dt;
        // The session decides the frame's length and can end the run by returning false.
        if (!Session::NextFrame(Engine::kHeadlessFrameTime, dt)) break;
        Engine::Frame(dt);
    }
    Engine::Quit();
    return 0;
}

void Refuse(const std::string& file, const std::string& why) {
    std::fprintf(stderr, "coffee-idle: cannot replay %s: %s\n", file.c_str(), why.c_str());
}
}  // namespace

void SetWindowRunner(WindowRunner runner) { Window() = runner; }

bool DumpScene(const std::string& path) {
    Value all = Value::MakeArray();
    for (GameObject* root : World::Roots()) DumpObject(root, all);
    std::ofstream out(path);
    if (!out) return false;
    out << all.ToJson() << "\n";
    return bool(out);
}

int RunGame(const Options& o, const std::string& exePath) {
    // Comes first, so a check opens no store and starts no engine, whatever other options are
    // given.
    if (!o.checkLevel.empty()) return CheckLevel(o.checkLevel);

    // A replay is checked before anything opens, so a bad file changes nothing.
    Replay replay;
    std::string error;
    const bool replaying = !o.replay.empty();
    const std::string folder = o.levelsFolder.empty() ? Levels::DefaultFolder(exePath) : o.levelsFolder;
    // The level is compared only once the replay was read, since that fills the record; either
    // step leaves its reason in error.
    if (replaying && !(Session::ReadReplay(o.replay, replay, error) && Session::CheckLevel(replay, folder, error))) {
        Refuse(o.replay, error);
        return 2;
    }
    bool windowed = !o.headless;
    // Must come before the next test: setting the driver makes HasDisplay true, so a screenshot
    // works on a machine without a display.
    if (windowed && !o.screenshot.empty() && !HasDisplay()) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (windowed && !HasDisplay()) {
        std::fprintf(stderr,
                     "coffee-idle: no display found (DISPLAY is not set).\n"
                     "  Run headless:            coffee-idle --headless --seconds 10\n"
                     "  Or take a screenshot:    coffee-idle --screenshot shot.png --at 1\n"
                     "  Or use a virtual screen: xvfb-run -a coffee-idle\n");
        return 2;
    }

    // Seeded before Engine::Open, which already builds every scene once, so numbers drawn there
    // come from this seed too.
    Random::Seed(replaying ? replay.seed : o.seed);
    // A replayed bot still runs, unheard: it draws from the same random numbers as the game,
    // so the game gets the numbers it got in the recorded run. Its taps are kept out; the
    // recorded ones go in instead.
    Engine::SetAutoplay(replaying ? replay.autoplay : o.autoplay);
    if (replaying && o.prefsPath.empty())
        Prefs::UseMemory();  // a replay never touches the player's own save
    else
        Prefs::OpenFile(o.prefsPath.empty() ? Prefs::DefaultPath() : o.prefsPath);
    if (!Engine::Open(folder)) {
        std::fprintf(stderr, "coffee-idle: the level in %s has problems and cannot start:\n", folder.c_str());
        for (const auto& p : Engine::Problems()) std::fprintf(stderr, "  %s\n", p.c_str());
        // A failed Open has already closed the levels and attached no service, so only the store
        // is left to close.
        Prefs::Close();
        return 2;
    }
    // A copy, because the options are const and a replay replaces the window size with that of its
    // first recorded frame.
    Options run = o;
    if (replaying) {
        Session::RestoreStore(replay);
        if (!replay.frames.empty()) {
            run.windowWidth = replay.frames.front().width;
            run.windowHeight = replay.frames.front().height;
        }
        // The replay is moved away here, so everything needed from it has to be read before.
        Session::StartReplay(std::move(replay));
    } else if (!o.record.empty()) {
        Session::StartRecording(o.seed, o.autoplay, folder);
    }

    int code;
    if (windowed) {
        if (!Window()) {
            std::fprintf(stderr, "coffee-idle: this build has no window; run with --headless\n");
            code = 2;
        } else {
            code = Window()(run);
        }
    } else {
        code = RunHeadless(run);
    }
    // Needs the world as the run left it, so it must stay ahead of Engine::Shutdown. A failed dump
    // gives code 1, which still lets the recording below be written.
    if (code == 0 && !o.dumpScene.empty() && !DumpScene(o.dumpScene)) {
        std::fprintf(stderr, "coffee-idle: cannot write %s\n", o.dumpScene.c_str());
        code = 1;
    }
    // A run that never started has nothing to replay.
    if (Session::Recording() && code != 2 && !Session::WriteRecording(o.record, error)) {
        std::fprintf(stderr, "coffee-idle: cannot write the replay %s: %s\n", o.record.c_str(), error.c_str());
        code = 1;
    }
    Session::End();
    Engine::Shutdown();
    return code;
}
