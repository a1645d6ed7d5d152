// The game in its window: SdlWindow, the GL renderer, SDL input and sound around the
// engine's frame loop. Registered with RunGame at start-up, so a build without this file
// still runs headless.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/app/Engine.h"
#include "platform/app/Options.h"
#include "platform/app/Runner.h"
#include "platform/app/Session.h"
#include "platform/app/SdlWindow.h"
#include "platform/audio/Audio.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/input/SdlInput.h"
#include "platform/render/GlRenderer.h"
#include "platform/render/RenderService.h"

namespace {

using Clock = std::chrono::steady_clock;

// A frame that took longer than this (a breakpoint, a dragged window) counts as this long,
// so the game does not leap ahead.
constexpr double kMaxFrameTime = 0.1;
// Game time is a sum of float frame times: allow for its rounding when comparing.
constexpr double kTimeSlack = 1e-4;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The frame is drawn at the drawable's size and input is reported in the same pixels.
void SyncScreenSize(const SdlWindow& window) {
    Vec2Int size = window.DrawableSize();
    if (size.x > 0 && size.y > 0 && (size.x != Input::ScreenWidth() || size.y != Input::ScreenHeight()))
        Input::SetScreenSize(size.x, size.y);
}

struct FrameStats {
    long frames = 0;
    double engineSeconds = 0;  // CPU time inside Engine::Frame (game, physics, planning, GL calls)
    double worstSeconds = 0;

    void Add(double s) {
        ++frames;
        engineSeconds += s;
        worstSeconds = std::max(worstSeconds, s);
    }
    void Report() const {
        if (frames == 0) return;
        char line[200];
        std::snprintf(line, sizeof line, "window: %ld frames, engine frame %.2f ms mean, %.2f ms worst, %d draw calls",
                      frames, 1000.0 * engineSeconds / double(frames), 1000.0 * worstSeconds,
                      RenderService::Renderer().DrawCallCount());
        Log::Info(line);
    }
};

// Runs frames until the player closes the window, --seconds is over or the screenshot is
// taken. Returns the exit code.
int Loop(SdlWindow& window, const Options& o) {
    // Screenshots and timed runs step a fixed frame time so they come out the same each time;
    // a replay steps the recorded ones.
    const bool fixedStep = !o.screenshot.empty() || o.seconds.has_value();
    const double fixedDt = 1.0 / double(o.fps > 0 ? o.fps : 60);
    FrameStats stats;
    Clock::time_point last = Clock::now();
    bool first = true;
    auto handler = [](const SDL_Event& e) { SdlInput::HandleEvent(e); };
    for (;;) {
        window.PumpEvents(handler);
        SyncScreenSize(window);
        // The window also hears a phone app going to the background and back, which are
        // not input events; Input ignores a repeat of the state it already has.
        if (window.HasFocus() != Input::HasFocus()) Input::Post(InputEvent::FocusEvent(window.HasFocus()));
        Session::BetweenFrames();
        if (window.QuitRequested() || Input::QuitRequested()) {
            Engine::Quit();
            stats.Report();
            return 0;
        }

        Clock::time_point now = Clock::now();
        const double live = fixedStep || first ? fixedDt : std::clamp(Seconds(now - last), 0.0, kMaxFrameTime);
        last = now;
        first = false;
        float dt;
        if (!Session::NextFrame(float(live), dt)) {  // the replay has played its last frame
            Engine::Quit();
            stats.Report();
            return 0;
        }

        Engine::Frame(dt);
        stats.Add(Seconds(Clock::now() - now));

        const double gameTime = Time::GameTimeExact();
        if (!o.screenshot.empty() && gameTime + kTimeSlack >= o.screenshotAt) {
            // Read before Swap: afterwards the back buffer's contents are undefined.
            bool saved = window.SaveScreenshot(o.screenshot);
            if (saved) {
                char line[64];
                std::snprintf(line, sizeof line, "window: screenshot at %.2f s written to ", gameTime);
                Log::Info(line + o.screenshot);
            }
            // As on every way out: what arrived after the last frame is delivered first, so
            // a recording of this run ends the way its replay will.
            Session::BetweenFrames();
            Engine::Quit();
            stats.Report();
            return saved ? 0 : 1;
        }
        window.Swap();
        if (o.seconds && gameTime + kTimeSlack >= *o.seconds) {
            Session::BetweenFrames();
            Engine::Quit();
            stats.Report();
            return 0;
        }
    }
}

int RunWindow(const Options& o) {
    WindowOptions wo;
    wo.width = o.windowWidth;
    wo.height = o.windowHeight;
    // A screenshot is taken as fast as the machine goes; everything else keeps the pace.
    const bool screenshot = !o.screenshot.empty();
    wo.vsync = !screenshot;
    wo.frameRateCap = screenshot ? 0 : o.fps;
    std::string error;
    std::unique_ptr<SdlWindow> window = SdlWindow::Create(wo, error);
    if (!window) {
        std::fprintf(stderr, "coffee-idle: %s\n  Run headless instead: coffee-idle --headless\n", error.c_str());
        return 2;
    }
    std::unique_ptr<GlRenderer> renderer = GlRenderer::Create(error);
    if (!renderer) {
        std::fprintf(stderr, "coffee-idle: %s\n", error.c_str());
        return 2;
    }
    RenderService::SetRenderer(std::move(renderer));
    SyncScreenSize(*window);
    // Without a sound device this logs once and the game goes on silently.
    Audio::Start(true);

    int code = Engine::Start(0) ? Loop(*window, o) : 2;

    // The GL renderer's objects belong to the window's context: let them go while it exists.
    RenderService::SetRenderer(nullptr);
    Audio::Shutdown();
    return code;
}

[[maybe_unused]] const bool registered = (SetWindowRunner(&RunWindow), true);

}  // namespace
