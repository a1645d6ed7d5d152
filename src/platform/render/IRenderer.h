#pragma once
// What the engine asks of a renderer. Implementations: GlRenderer (OpenGL 3.3 core, also
// valid OpenGL ES 3) and NullRenderer (headless; same counts, no pixels).
#include <string_view>

#include "platform/render/RenderFrame.h"
#include "platform/render/RenderImage.h"
#include "platform/render/SpriteAtlas.h"

/// Counts of the last drawn frame.
struct RenderStats {
    int drawCalls = 0;      ///< draw calls issued (or that would be, for the null backend)
    int meshDraws = 0;      ///< MeshDraw entries drawn
    int meshBatches = 0;    ///< instanced calls they were drawn with
    int shadows = 0;        ///< blob shadows
    int particles = 0;
    int lines = 0;
    int worldSprites = 0;
    int labels = 0;
    int uiQuads = 0;
    int uiTexts = 0;
    int overlayVertices = 0;  ///< vertices of sprites, lines, particles, text and UI
    int skipped = 0;          ///< entries left out for bad values (each kind logged once)
    int textLayouts = 0;      ///< texts laid out afresh; the others kept last frame's layout
};

class IRenderer {
public:
    virtual ~IRenderer() = default;

    /// Clears and draws a whole frame into the current target (the window's back buffer).
    virtual void Draw(const RenderFrame& frame) = 0;

    /// The last drawn frame's pixels (rows top to bottom). False when there are none
    /// (the null backend, or nothing drawn yet).
    virtual bool ReadPixels(RenderImage& out) = 0;

    /// Draw calls of the last frame.
    virtual int DrawCallCount() const = 0;
    virtual RenderStats Stats() const = 0;

    /// Width in pixels of the widest line of `text` at `fontSize` pixels (UiText::fontSize).
    virtual float MeasureText(std::string_view text, float fontSize) const = 0;
    /// Size and border of a built-in sprite; nullptr for an unknown name.
    virtual const SpriteInfo* FindSprite(std::string_view name) const = 0;
};
