#pragma once
// One hidden offscreen GL context for the whole test binary, made through SDL the way the
// game's window makes it, plus a GlRenderer on it. CI has no display: the offscreen video
// driver gives a real Mesa context without one.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/render/GlRenderer.h"

class GlTestContext {
public:
    static GlTestContext& Get() {
        static GlTestContext context;
        return context;
    }
    bool Ok() const { return renderer != nullptr; }
    std::string error;
    std::unique_ptr<GlRenderer> renderer;

    // Draws `frame` and reads it back.
    RenderImage DrawAndRead(const RenderFrame& frame) {
        RenderImage img;
        renderer->Draw(frame);
        EXPECT_TRUE(renderer->ReadPixels(img));
        return img;
    }

private:
    GlTestContext() {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            error = SDL_GetError();
            return;
        }
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        // No multisampling: what the game's window picks on llvmpipe.
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
        window_ = SDL_CreateWindow("render test", 0, 0, 540, 960, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (window_) context_ = SDL_GL_CreateContext(window_);
        if (!context_) {
            error = SDL_GetError();
            return;
        }
        renderer = GlRenderer::Create(error);
    }
    ~GlTestContext() {
        renderer.reset();
        if (context_) SDL_GL_DeleteContext(context_);
        if (window_) SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
};

#define REQUIRE_GL()                                                           \
    GlTestContext& gl = GlTestContext::Get();                                  \
    ASSERT_TRUE(gl.Ok()) << "no offscreen OpenGL context: " << gl.error
