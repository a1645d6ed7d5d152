#pragma once
// The game's window and its OpenGL context (SDL2). Portrait 540x960 by default. With
// SDL_VIDEODRIVER=offscreen the same code makes a real GL context without any display, which
// is how tests and headless screenshots run. Input is not handled here: PumpEvents hands
// every SDL event to whoever translates input.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/core/Math.h"

union SDL_Event;
struct SDL_Window;

struct WindowOptions {
    std::string title = "coffee-idle";
    int width = 540;          ///< screen coordinates, > 0
    int height = 960;         ///< screen coordinates, > 0
    bool resizable = true;
    bool hidden = false;      ///< made without being shown (tests)
    bool vsync = true;        ///< wait for the display where the driver can
    int frameRateCap = 60;    ///< frames per second Swap() holds to: 30 or 60; 0 = no cap
    /// Multisampling: 0 = none, 4 = smooth edges, -1 = 4 on a GPU and none on a software
    /// rasteriser (llvmpipe), where 4x doubles the cost of a frame. Falls back to none
    /// where unsupported.
    int msaaSamples = -1;
};

class SdlWindow {
public:
    /// Opens the window with an OpenGL 3.3 core context (OpenGL ES 3.0 on phones) and makes
    /// it current. Returns nullptr and says why in `error`, e.g. when there is no display and
    /// the video driver is not "offscreen".
    static std::unique_ptr<SdlWindow> Create(const WindowOptions& options, std::string& error);
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    using EventHandler = std::function<void(const SDL_Event&)>;
    /// Takes every waiting SDL event and passes it to `handler` (which may be empty). The
    /// window itself only notes quit requests and focus changes.
    void PumpEvents(const EventHandler& handler);
    bool QuitRequested() const { return quitRequested_; }
    bool HasFocus() const { return hasFocus_; }

    /// Pixels of the GL back buffer; the window asks for no high-DPI buffer, so this is
    /// the window size.
    Vec2Int DrawableSize() const;
    /// Screen coordinates, as SDL's mouse and touch positions are given.
    Vec2Int WindowSize() const;
    bool IsOffscreen() const { return offscreen_; }
    bool VsyncActive() const { return vsync_; }
    int MsaaSamples() const { return msaa_; }

    /// Writes what has been drawn into the back buffer to a PNG. Call after drawing and
    /// before Swap(). Logs and returns false on failure.
    bool SaveScreenshot(const std::string& path) const;

    /// Shows the frame, then waits as long as the frame-rate cap asks.
    void Swap();
    void SetFrameRateCap(int fps) { frameRateCap_ = fps > 0 ? fps : 0; }
    int FrameRateCap() const { return frameRateCap_; }

    /// For the input backend's coordinate mapping and the like.
    SDL_Window* Handle() const { return window_; }

private:
    SdlWindow() = default;

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool quitRequested_ = false;
    bool hasFocus_ = true;
    bool offscreen_ = false;
    bool vsync_ = false;
    int msaa_ = 0;
    int frameRateCap_ = 60;
    uint64_t nextFrame_ = 0;  // performance-counter ticks
    void* pendingFrame_ = nullptr;  // the GPU's mark of the last frame shown offscreen
};
