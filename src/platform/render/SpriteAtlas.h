#pragma once
// The built-in sprites, drawn procedurally into one atlas when the renderer starts. Sprites
// are white where they are meant to be tinted (panels, rings, ticks) and coloured where they
// stand for a thing (beans, cups, cash).
//
// Names: "white", "rounded_rect" (9-sliceable panel), "rounded_rect_outline" (9-sliceable
// frame), "circle", "ring", "soft_circle" (particles, glows), "arrow" (points up),
// "icon_bean_red", "icon_bean_brown", "icon_cup", "icon_cash", "icon_tick", "icon_gear",
// "icon_lock", "icon_plus".
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"

struct SpriteInfo {
    Vec2 size;    ///< pixels of the sprite's own image
    Vec4 border;  ///< pixels kept unstretched when sliced: x left, y bottom, z right, w top
    Rect uv;      ///< where it sits in the atlas, texture coordinates 0..1 (v up)
};

class SpriteAtlas {
public:
    SpriteAtlas();
    /// The one shared atlas, made on first use (it never changes afterwards).
    static const SpriteAtlas& Default();

    /// The sprite called `name`, or nullptr.
    const SpriteInfo* Find(std::string_view name) const;
    /// Its place in the atlas (the same in every atlas, which are all drawn alike), or -1;
    /// code that draws a sprite every frame looks it up once and passes the index.
    int IndexOf(std::string_view name) const;
    /// The sprite at `index`, or nullptr when there is none.
    const SpriteInfo* At(int index) const {
        return index >= 0 && size_t(index) < sprites_.size() ? &sprites_[size_t(index)] : nullptr;
    }
    const std::vector<std::string>& Names() const { return names_; }

    int Width() const { return width_; }
    int Height() const { return height_; }
    /// Premultiplied RGBA8, row 0 at the bottom (as GL takes it).
    const std::vector<uint8_t>& Pixels() const { return pixels_; }

private:
    int width_ = 512, height_ = 512;
    std::vector<uint8_t> pixels_;
    std::vector<std::string> names_;
    std::vector<SpriteInfo> sprites_;
};
