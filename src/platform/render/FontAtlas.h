#pragma once
// The game's one font (DejaVu Sans Bold), packed once into a single-channel atlas, with text
// measuring and layout. No GL here, so the null renderer measures text exactly like the GL
// one and widget layouts match in headless runs.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"
#include "platform/render/RenderFrame.h"

/// One glyph placed on screen.
struct GlyphQuad {
    Rect rect;  ///< where it goes, pixels, y up (already grown by FontAtlas::GlyphMargin)
    Rect uv;    ///< atlas texture coordinates; uv.y is the top edge (atlas rows run down)
};

class FontAtlas {
public:
    static constexpr const char* DefaultPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    static constexpr float BakeSize = 48.0f;  ///< pixels the atlas is rendered at
    static constexpr int Oversample = 2;      ///< atlas texels per font pixel, each axis
    static constexpr int Padding = 16;        ///< texels between glyphs in the atlas
    /// Texels every glyph quad is grown by on each side, so an outline has room to show.
    static constexpr int GlyphMargin = 7;

    /// Loads and packs the font; on failure logs why and measures every string as empty.
    explicit FontAtlas(const std::string& path = DefaultPath);
    ~FontAtlas();
    /// The game's font from DefaultPath, loaded on first use and shared.
    static const FontAtlas& Default();
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;

    bool Loaded() const { return loaded_; }
    int Width() const { return kSize; }
    int Height() const { return kSize; }
    /// Coverage 0..255, row 0 at the top.
    const std::vector<uint8_t>& Pixels() const { return pixels_; }

    /// Width in pixels of the widest line of `text` at `size` pixels (see UiText::fontSize).
    float MeasureWidth(std::string_view text, float size) const;
    /// Distance between two baselines at `size`.
    float LineHeight(float size) const;
    /// Width and height of the whole block of lines.
    Vec2 Measure(std::string_view text, float size) const;

    /// Places the glyphs of `text` inside `rect` (y up) and appends them to `out`.
    void Layout(std::string_view text, float size, const Rect& rect, TextAlignX alignX,
                TextAlignY alignY, bool wrap, std::vector<GlyphQuad>& out) const;

    /// The lines `text` breaks into at `size` (wrapped at spaces when maxWidth > 0).
    std::vector<std::string> BreakLines(std::string_view text, float size, float maxWidth) const;
    /// The same as views into `text`, appended to `out`: no strings made.
    void BreakLines(std::string_view text, float size, float maxWidth, std::vector<std::string_view>& out) const;

private:
    static constexpr int kSize = 1024;
    float LineWidth(std::string_view line, float size) const;
    // Kerning between two packed glyphs (by their place in the packed ranges), in pixels at
    // BakeSize; looked up in the font once per pair and kept.
    float Kern(int prev, int next) const;

    bool loaded_ = false;
    std::vector<uint8_t> pixels_;
    std::vector<uint8_t> ttf_;
    struct Impl;
    std::unique_ptr<Impl> impl_;
    float ascent_ = 0, descent_ = 0, lineGap_ = 0;  // pixels at BakeSize
    // Lines of the text being measured or laid out (one text at a time: the game has one
    // thread), kept so measuring allocates nothing once grown.
    mutable std::vector<std::string_view> lines_;
};
