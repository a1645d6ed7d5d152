#pragma once
// A picture on a widget: a sprite of the atlas tinted by `color`, stretched over the rect,
// 9-sliced (panels keep their rounded corners at any size) or partly shown (fills: bars,
// rings that fill while an area is paid).
//
//   {"type": "Image", "sprite": "rounded_rect", "imageType": "Sliced", "color": "#ffffff"}
//   {"type": "Image", "sprite": "ring", "imageType": "Filled", "fillMethod": "Radial360",
//    "fillOrigin": "Top", "fillAmount": 0.25}
//
// Level data names the image kind "imageType" (the component's own "type" key is taken by
// the loader). Fill origins: Horizontal Left/Right, Vertical Bottom/Top, Radial360 the edge
// the sweep starts from.
#include <string>

#include "platform/data/Enum.h"
#include "platform/render/Sprite.h"
#include "platform/ui/Graphic.h"

COFFEE_ENUM(ImageType, Simple, Sliced, Filled)

// Level data names the renderer's fill values as written in RenderFrame.h.
template <>
struct EnumInfo<FillMethod> {
    static constexpr bool defined = true;
    static const std::vector<std::string>& Names() {
        static const std::vector<std::string> names = {"None", "Horizontal", "Vertical", "Radial360"};
        return names;
    }
};
template <>
struct EnumInfo<FillOrigin> {
    static constexpr bool defined = true;
    static const std::vector<std::string>& Names() {
        static const std::vector<std::string> names = {"Left", "Right", "Bottom", "Top"};
        return names;
    }
};

class Image : public Graphic {
    COFFEE_COMPONENT(Image, Graphic)

    Sprite sprite;  ///< empty: plain colour
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;  ///< Filled only
    FillOrigin fillOrigin = FillOrigin::Left;        ///< Filled only
    float fillAmount = 1.0f;                         ///< 0..1, share shown (Filled)
    bool fillClockwise = true;                       ///< Radial360 sweep direction
    bool preserveAspect = false;  ///< Simple and Filled: the sprite's shape, centred in the rect
    /// Sliced: sprite border pixels per canvas unit; 2 draws the corners half as big.
    float pixelsPerUnitMultiplier = 1.0f;

    /// Sets the RectTransform's size to the sprite's own size in pixels (one unit each).
    void SetNativeSize();

    void AppendDraws(const RectTransform::Placement& at, UiDrawList& out) const override;

private:
    Rect DrawnRect(const Rect& rect) const;
    int SpriteIndex() const;
    mutable std::string resolvedName_;  ///< the sprite name resolvedIndex_ belongs to
    mutable int resolvedIndex_ = -1;
};
