/*
 * Turns the image's settings into at most one quad for the renderer. AppendDraws takes the tinted
 * colour, fits the rectangle through DrawnRect, maps it to the screen and then adds the sprite
 * with its slicing or fill. The sprite's atlas index is remembered between draws, and an image
 * without a sprite uses "white".
 */
#include "platform/ui/Image.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/render/SpriteAtlas.h"

REGISTER_COMPONENT(Image)

namespace {
// Returns a reference to a lasting string, so choosing between it and sprite.name makes no
// temporary copy on each draw.
const std::string& kWhite() {
    static const std::string white = "white";
    return white;
}
}  // namespace

void Image::Reflect(TypeBuilder<Image>& t) {
    t.Field("sprite", &Image::sprite)
        .Field("imageType", &Image::type)
        .Field("fillMethod", &Image::fillMethod)
        .Field("fillOrigin", &Image::fillOrigin)
        .Field("fillAmount", &Image::fillAmount)
        .Field("fillClockwise", &Image::fillClockwise)
        .Field("preserveAspect", &Image::preserveAspect)
        .Field("pixelsPerUnitMultiplier", &Image::pixelsPerUnitMultiplier);
    t.Validate([](Image& im, ReadContext& ctx) {
        const SpriteAtlas& atlas = SpriteAtlas::Default();
        if (im.sprite && !atlas.Find(im.sprite.name)) {
            std::string known;
            for (const auto& n : atlas.Names()) known += (known.empty() ? "" : ", ") + n;
            ctx.Problem("Image sprite \"" + im.sprite.name + "\" is not a known sprite (" + known + ")");
        }
        if (!(im.fillAmount >= 0 && im.fillAmount <= 1))
            ctx.Problem("Image fillAmount must be within 0..1, got " + std::to_string(im.fillAmount));
        if (!(im.pixelsPerUnitMultiplier > 0))
            ctx.Problem("Image pixelsPerUnitMultiplier must be positive");
        // Origins are checked only where they matter: Horizontal needs Left or Right, Vertical
        // needs Bottom or Top, and Radial360 takes any of the four.
        if (im.type == ImageType::Filled) {
            bool sideways = im.fillOrigin == FillOrigin::Left || im.fillOrigin == FillOrigin::Right;
            if ((im.fillMethod == FillMethod::Horizontal && !sideways) ||
                (im.fillMethod == FillMethod::Vertical && sideways))
                ctx.Problem("Image fillOrigin " + EnumName(im.fillOrigin) + " does not suit fillMethod " +
                            EnumName(im.fillMethod));
        }
    });
}

void Image::SetNativeSize() {
    auto* rt = GetComponent<RectTransform>();
    const SpriteInfo* info = SpriteAtlas::Default().Find(sprite ? sprite.name : "white");
    if (!rt || !info) return;
    // A stretched widget keeps its anchors; its size beyond their span becomes the sprite's.
    rt->anchorMax = rt->anchorMin;
    // With both anchors on one point the span is zero, so sizeDelta alone is the size. Where the
    // widget was stretched, it shrinks to the anchorMin corner of its old span.
    rt->sizeDelta = info->size;
}

Rect Image::DrawnRect(const Rect& r) const {
    if (!preserveAspect || type == ImageType::Sliced || !sprite) return r;
    const SpriteInfo* info = SpriteAtlas::Default().Find(sprite.name);
    if (!info || info->size.x <= 0 || info->size.y <= 0 || r.width <= 0 || r.height <= 0) return r;
    float aspect = info->size.x / info->size.y;
    Vec2 c = r.Center();
    float w = r.width, h = r.height;
    // The side that is too long is cut down. A square sprite in a 200x100 rectangle is drawn
    // 100x100, and in a 100x200 one the height is cut instead, both about the same centre.
    if (w / h > aspect)
        w = h * aspect;
    else
        h = w / aspect;
    return {c.x - w * 0.5f, c.y - h * 0.5f, w, h};
}

int Image::SpriteIndex() const {
    const std::string& name = sprite ? sprite.name : kWhite();
    // One comparison with the name looked up last; the atlas is searched only on a change.
    if (name != resolvedName_) {
        // The cache is keyed by name alone, so it relies on the atlas keeping a name's index
        // unchanged.
        resolvedName_ = name;
        resolvedIndex_ = SpriteAtlas::Default().IndexOf(name);
    }
    return resolvedIndex_;
}

void Image::AppendDraws(const RectTransform::Placement& at, UiDrawList& out) const {
    const Color color = DrawColor();
    if (color.a <= 0) return;  // touch surfaces: hit, never drawn
    const bool filled = type == ImageType::Filled && fillMethod != FillMethod::None;
    if (filled && fillAmount <= 0) return;
    float rotation;
    const Rect rect = ScreenRect(at.toScreen, DrawnRect(at.rect), rotation);
    // Every reason to draw nothing is tested before the quad is added, because Add puts it in the
    // list at once. The negated test drops NaN sizes as well.
    if (!(rect.width > 0 && rect.height > 0)) return;
    float borderScale = 1.0f;
    if (type == ImageType::Sliced) {
        Vec2 s = at.toScreen.AxisScale();
        float perUnit = pixelsPerUnitMultiplier > 0 ? pixelsPerUnitMultiplier : 1.0f;
        // The smaller axis scale is used so that borders stay even under a stretched map: scales
        // of 2 and 1 with a multiplier of 2 give 0.5.
        borderScale = std::min(s.x, s.y) / perUnit;
        if (!(borderScale > 0)) return;
    }
    UiQuad& q = out.Add<UiQuad>();
    q.color = color;
    q.rect = rect;
    q.rotation = rotation;
    q.sprite = sprite ? sprite.name : kWhite();
    q.spriteIndex = SpriteIndex();
    if (type == ImageType::Sliced) {
        q.sliced = true;
        q.borderScale = borderScale;
    } else if (filled) {
        q.fill = fillMethod;
        // Code can write values that Reflect's check never sees, so the upper end is limited here.
        // Zero and below have already returned.
        q.fillAmount = std::min(fillAmount, 1.0f);
        q.fillOrigin = fillOrigin;
        q.fillClockwise = fillClockwise;
    }
}
