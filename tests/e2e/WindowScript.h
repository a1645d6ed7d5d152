#pragma once
// The game in its real window, inside the test process (SDL's offscreen video driver), with a
// script of SDL events pushed into SDL's own queue at given frames, the way a keyboard and
// the window system deliver them: the window runner polls them before the next frame.
// Between frames the script may also look at the game.
#include <SDL.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/app/Options.h"
#include "platform/app/Runner.h"
#include "platform/core/World.h"

class WindowScript : public EngineService {
public:
    /// `at(frame)` runs right after that frame (1 = the first); SDL events pushed there
    /// reach the game in the next frame.
    std::map<long, std::vector<std::function<void()>>> steps;
    long frame = 0;

    void At(long f, std::function<void()> step) { steps[f].push_back(std::move(step)); }

    static void Key(Uint32 type, SDL_Keycode code) {
        SDL_Event e{};
        e.type = type;
        e.key.type = type;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = code;
        SDL_PushEvent(&e);
    }
    static void Window(Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        SDL_PushEvent(&e);
    }
    static void Quit() {
        SDL_Event e{};
        e.type = SDL_QUIT;
        SDL_PushEvent(&e);
    }

    /// Runs the game in the window with `options` (not headless) and the script; the exit code.
    int Run(const Options& options) {
        World::AddService(this);
        const int code = RunGame(options, COFFEE_EXE);
        World::RemoveService(this);
        return code;
    }

    void AfterFrame() override {
        ++frame;
        auto it = steps.find(frame);
        if (it == steps.end()) return;
        for (auto& step : it->second) step();
    }
};
