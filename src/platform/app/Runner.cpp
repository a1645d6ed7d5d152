#include "platform/app/Runner.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "platform/app/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/World.h"
#include "platform/data/Levels.h"
#include "platform/data/Reflection.h"
#include "platform/data/Value.h"
#include "platform/prefs/Prefs.h"

namespace {
WindowRunner& Window() {
    static WindowRunner r = nullptr;
    return r;
}

void DumpObject(GameObject* go, Value& out) {
    Vec3 p = go->transform()->Position();
    Value o = Value::MakeObject();
    o.Set("path", go->Path());
    o.Set("name", go->Name());
    o.Set("tag", go->Tag());
    o.Set("active", go->ActiveInHierarchy());
    // Rounded to 0.1 mm so dumps compare cleanly between runs and read well.
    auto r = [](float f) { return Value(std::round(double(f) * 1e4) / 1e4); };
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
    long frames = long(seconds / double(Engine::kHeadlessFrameTime) + 0.5);
    for (long i = 0; i < frames; ++i) Engine::Frame(Engine::kHeadlessFrameTime);
    Engine::Quit();
    return 0;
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
    if (!o.checkLevel.empty()) return CheckLevel(o.checkLevel);

    const std::string folder = o.levelsFolder.empty() ? Levels::DefaultFolder(exePath) : o.levelsFolder;
    bool windowed = !o.headless;
    if (windowed && !o.screenshot.empty() && !HasDisplay()) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (windowed && !HasDisplay()) {
        std::fprintf(stderr,
                     "coffee-idle: no display found (DISPLAY is not set).\n"
                     "  Run headless:            coffee-idle --headless --seconds 10\n"
                     "  Or take a screenshot:    coffee-idle --screenshot shot.png --at 1\n"
                     "  Or use a virtual screen: xvfb-run -a coffee-idle\n");
        return 2;
    }

    Random::Seed(o.seed);
    Engine::SetAutoplay(o.autoplay);
    Prefs::OpenFile(o.prefsPath.empty() ? Prefs::DefaultPath() : o.prefsPath);
    if (!Engine::Open(folder)) {
        std::fprintf(stderr, "coffee-idle: the level in %s has problems and cannot start:\n", folder.c_str());
        for (const auto& p : Engine::Problems()) std::fprintf(stderr, "  %s\n", p.c_str());
        Prefs::Close();
        return 2;
    }

    int code;
    if (windowed) {
        if (!Window()) {
            std::fprintf(stderr, "coffee-idle: this build has no window; run with --headless\n");
            code = 2;
        } else {
            code = Window()(o);
        }
    } else {
        code = RunHeadless(o);
    }
    if (code == 0 && !o.dumpScene.empty() && !DumpScene(o.dumpScene)) {
        std::fprintf(stderr, "coffee-idle: cannot write %s\n", o.dumpScene.c_str());
        code = 1;
    }
    Engine::Shutdown();
    return code;
}
