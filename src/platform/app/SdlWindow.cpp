#include "platform/app/SdlWindow.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "platform/core/Log.h"
#include "platform/render/GlRenderer.h"
#include "platform/render/RenderImage.h"

namespace {

constexpr const char* kNoDisplay =
    "no display available. Run headless (--headless), or set SDL_VIDEODRIVER=offscreen to draw "
    "the window without a display";

void SetContextAttributes(int msaa) {
#if defined(__ANDROID__) || defined(__IPHONEOS__)
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
#else
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
#endif
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, msaa > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, msaa > 0 ? msaa : 0);
}

}  // namespace

std::unique_ptr<SdlWindow> SdlWindow::Create(const WindowOptions& options, std::string& error) {
    if (options.width <= 0 || options.height <= 0) {
        error = "window: size " + std::to_string(options.width) + "x" + std::to_string(options.height) +
                " is not a window size";
        return nullptr;
    }
    const char* requested = std::getenv("SDL_VIDEODRIVER");
    const bool explicitDriver = requested && *requested;
#if defined(__linux__) && !defined(__ANDROID__)
    // Without a display SDL would quietly fall back to drawing offscreen (after printing
    // errors of its own); say so plainly instead.
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (!explicitDriver && !(x11 && *x11) && !(wayland && *wayland)) {
        error = std::string("window: ") + kNoDisplay;
        return nullptr;
    }
#endif
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("window: ") + kNoDisplay + " (" + SDL_GetError() + ")";
        return nullptr;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool windowless = driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    if (windowless && !(explicitDriver && std::strcmp(requested, driver) == 0)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        error = std::string("window: ") + kNoDisplay;
        return nullptr;
    }
    std::unique_ptr<SdlWindow> w(new SdlWindow());
    w->offscreen_ = driver && std::strcmp(driver, "offscreen") == 0;

    // No high-DPI back buffer: the drawable then has the window's own size, so the pixels
    // input reports and the pixels the UI is laid out in are the same pixels.
    Uint32 flags = SDL_WINDOW_OPENGL;
    if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
    flags |= options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    // Multisampling where the driver has it, else a plain back buffer.
    const bool automatic = options.msaaSamples < 0;
    for (int msaa : {automatic ? 4 : options.msaaSamples, 0}) {
        SetContextAttributes(msaa);
        w->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                      options.width, options.height, flags);
        if (w->window_) w->context_ = SDL_GL_CreateContext(w->window_);
        if (w->context_) {
            SDL_GL_MakeCurrent(w->window_, static_cast<SDL_GLContext>(w->context_));
            w->msaa_ = msaa;
            // Only a context can say whether it rasterises on the CPU; then start over
            // without multisampling.
            if (!(automatic && msaa > 0 && GlRenderer::IsSoftwareRasterizer())) break;
            SDL_GL_DeleteContext(static_cast<SDL_GLContext>(w->context_));
            w->context_ = nullptr;
        }
        if (w->window_) SDL_DestroyWindow(w->window_);
        w->window_ = nullptr;
        if (msaa == 0) break;
    }
    if (!w->context_) {
        error = std::string("window: cannot create an OpenGL 3.3 context (") + SDL_GetError() + ")";
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return nullptr;
    }
    SDL_GL_MakeCurrent(w->window_, static_cast<SDL_GLContext>(w->context_));
    w->vsync_ = options.vsync && SDL_GL_SetSwapInterval(1) == 0;
    if (!w->vsync_) SDL_GL_SetSwapInterval(0);
    w->SetFrameRateCap(options.frameRateCap);
    return w;
}

SdlWindow::~SdlWindow() {
    if (context_) {
        GlRenderer::WaitFor(pendingFrame_);
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    }
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void SdlWindow::PumpEvents(const EventHandler& handler) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) quitRequested_ = true;
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) hasFocus_ = true;
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) hasFocus_ = false;
        if (e.type == SDL_APP_WILLENTERBACKGROUND) hasFocus_ = false;
        if (e.type == SDL_APP_DIDENTERFOREGROUND) hasFocus_ = true;
        if (handler) handler(e);
    }
}

Vec2Int SdlWindow::DrawableSize() const {
    Vec2Int s;
    SDL_GL_GetDrawableSize(window_, &s.x, &s.y);
    return s;
}

Vec2Int SdlWindow::WindowSize() const {
    Vec2Int s;
    SDL_GetWindowSize(window_, &s.x, &s.y);
    return s;
}

bool SdlWindow::SaveScreenshot(const std::string& path) const {
    Vec2Int size = DrawableSize();
    RenderImage image;
    if (!GlRenderer::ReadBackBuffer(size.x, size.y, image)) {
        Log::Error("window: cannot take a screenshot for " + path);
        return false;
    }
    return image.SavePng(path);
}

void SdlWindow::Swap() {
    SDL_GL_SwapWindow(window_);
    // Nothing shows an offscreen surface, so nothing waits for its frames either: without
    // a wait the driver queues frame after frame (about 0.7 MB each) until the run ends.
    // Waiting for the frame before this one, as a display would, keeps the memory of a long
    // run flat and still lets this frame be drawn while the next is made.
    if (offscreen_) {
        GlRenderer::WaitFor(pendingFrame_);
        pendingFrame_ = GlRenderer::MarkFrame();
    }
    if (frameRateCap_ <= 0) return;
    const uint64_t freq = SDL_GetPerformanceFrequency();
    const uint64_t period = freq / uint64_t(frameRateCap_);
    uint64_t now = SDL_GetPerformanceCounter();
    // A frame that ran long starts the schedule over instead of rushing to catch up.
    if (nextFrame_ == 0 || now > nextFrame_ + period) nextFrame_ = now;
    nextFrame_ += period;
    while (now < nextFrame_) {
        uint64_t ms = (nextFrame_ - now) * 1000 / freq;
        if (ms > 1)
            SDL_Delay(Uint32(ms - 1));
        else
            SDL_Delay(0);
        now = SDL_GetPerformanceCounter();
    }
}
