#pragma once
// The frame loop and the start-up of a run, shared by the headless runner, the window
// and the tests.
//
// One frame: input, starts, fixed steps (FixedUpdate, physics step and its events),
// Update, due delayed calls, routines whose wait ended, animation and navigation,
// LateUpdate, rendering, end-of-frame routines, deferred destruction and scene loads,
// and the commit of the frame's preference writes.
#include <string>
#include <vector>

class Engine {
public:
    // Opens the levels folder and checks every file in it; false (with Problems()) when
    // anything is wrong, and then nothing has started.
    static bool Open(const std::string& levelsFolder);
    static const std::vector<std::string>& Problems();
    // Loads scene `buildIndex` (0 = boot) and so starts the game.
    static bool Start(int buildIndex = 0);

    // One frame of `dt` seconds.
    static void Frame(float dt);
    // Focus lost or regained, and quit: delivered between frames, followed at once by the
    // commit of what their handlers saved.
    static void Focus(bool focused);
    static void Quit();
    // Everything destroyed, services detached, store closed.
    static void Shutdown();

    static constexpr float kHeadlessFrameTime = 1.0f / 60.0f;

    // Set by --autoplay: a bot in the level plays through the same input a finger uses.
    static bool Autoplay() { return autoplay_; }
    static void SetAutoplay(bool on) { autoplay_ = on; }

private:
    static inline bool autoplay_ = false;
};
