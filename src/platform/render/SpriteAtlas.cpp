/*
 * Draws the built-in sprites from distance functions and packs them into one RGBA texture held in
 * memory. MakeSprites paints each picture on its own float Canvas, and the SpriteAtlas constructor
 * then finds a place for each canvas, copies it there as bytes and records its name and texture
 * rectangle. The names and the sprite records grow together, so the index found by IndexOf serves
 * both. Coordinates have y pointing up, with row 0 at the bottom.
 */
#include "platform/render/SpriteAtlas.h"

#include <stb/stb_rect_pack.h>

#include <functional>

#include "platform/core/Log.h"

namespace {

// Shapes are signed distances in pixels (negative inside); coverage comes from the distance,
// which gives clean anti-aliased edges at any size without supersampling.
using Sdf = std::function<float(Vec2)>;

float Circle(Vec2 p, Vec2 c, float r) { return (p - c).Magnitude() - r; }

// `radius` is taken off `half` and given back at the end, so rounding the corners does not make
// the box larger. With half 31 and radius 20, the centre gives d = -11 on both axes, and -11 - 20
// = -31, the distance to the nearest side.
float Box(Vec2 p, Vec2 c, Vec2 half, float radius) {
    Vec2 d{std::fabs(p.x - c.x) - half.x + radius, std::fabs(p.y - c.y) - half.y + radius};
    Vec2 outside{std::max(d.x, 0.0f), std::max(d.y, 0.0f)};
    return outside.Magnitude() + std::min(std::max(d.x, d.y), 0.0f) - radius;
}

float Segment(Vec2 p, Vec2 a, Vec2 b, float r) {
    Vec2 pa = p - a, ba = b - a;
    // Clamping to the two ends gives the stroke round caps. `a` and `b` must differ, because their
    // squared distance is the divisor.
    float h = Mathf::Clamp01(Vec2::Dot(pa, ba) / Vec2::Dot(ba, ba));
    return (pa - ba * h).Magnitude() - r;
}

// An ellipse by scaling space; exact enough for drawing at these sizes.
float Ellipse(Vec2 p, Vec2 c, Vec2 radii, float angleDeg) {
    float a = angleDeg * Mathf::Deg2Rad;
    Vec2 d = p - c;
    // Turns the point by minus the angle into the ellipse's own axes, so a positive angle turns
    // the drawn ellipse counter-clockwise.
    Vec2 q{d.x * std::cos(a) + d.y * std::sin(a), -d.x * std::sin(a) + d.y * std::cos(a)};
    Vec2 n{q.x / radii.x, q.y / radii.y};
    // Exact along the shorter axis, too small along the longer one. With radii 25 and 7, a point 5
    // pixels past the long end gives (30/25 - 1) * 7 = 1.4, so the edge is softer there.
    return (n.Magnitude() - 1.0f) * std::min(radii.x, radii.y);
}

// Convex or concave polygon, points in order.
float Polygon(Vec2 p, const std::vector<Vec2>& v) {
    float d = Vec2::Dot(p - v[0], p - v[0]);
    float s = 1.0f;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
        Vec2 e = v[j] - v[i], w = p - v[i];
        Vec2 b = w - e * Mathf::Clamp01(Vec2::Dot(w, e) / Vec2::Dot(e, e));
        d = std::min(d, Vec2::Dot(b, b));
        // An edge counts only when p.y lies between its ends, the lower included and the upper
        // not, so a corner shared by two edges is not counted twice. Each edge crossed on one side
        // of the point flips the sign; an odd number means inside, whichever way the points run.
        bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = e.x * w.y > e.y * w.x;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}

struct Canvas {
    int w, h;
    std::vector<Color> px;  // premultiplied
    Canvas(int w_, int h_) : w(w_), h(h_), px(size_t(w_) * h_, Color::Clear()) {}

    // Paints `c` over what is there wherever `shape` covers, `soft` pixels of blur.
    void Paint(const Sdf& shape, Color c, float soft = 1.0f) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Sampled at the pixel's centre. With `soft` 1, a distance of -0.5 covers fully, 0
                // covers half and 0.5 not at all; `soft` 2 widens that ramp to one pixel either
                // side.
                float cover = Mathf::Clamp01(0.5f - shape({x + 0.5f, y + 0.5f}) / soft);
                if (cover <= 0) continue;
                float a = c.a * cover;
                Color& d = px[size_t(y) * w + x];
                // `c` comes in with straight alpha and is multiplied here, since the canvas holds
                // premultiplied colour. Later paints go over earlier ones, so the order of calls
                // is the order of layers.
                d = Color{c.r * a, c.g * a, c.b * a, a} + d * (1.0f - a);
            }
    }
    // Removes coverage wherever `shape` covers (holes).
    void Cut(const Sdf& shape) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                float cover = Mathf::Clamp01(0.5f - shape({x + 0.5f, y + 0.5f}));
                // Scales colour and alpha together, which keeps the pixel premultiplied and leaves
                // a hole that is transparent, not black.
                px[size_t(y) * w + x] = px[size_t(y) * w + x] * (1.0f - cover);
            }
    }
};

struct SpriteSource {
    std::string name;
    Canvas canvas;
    Vec4 border;
};

Color Rgb(int r, int g, int b, float a = 1) { return Color::FromBytes(r, g, b) * Color{1, 1, 1, a}; }

// The ellipses scale with the canvas, but the offsets, crease and highlight are in fixed pixels
// that suit the 96 pixel icons. The dark ellipse goes first and is slightly larger, so it shows as
// a rim around the body.
void DrawBean(Canvas& c, Color body, Color dark, Color light) {
    Vec2 m{c.w * 0.5f, c.h * 0.5f};
    c.Paint([&](Vec2 p) { return Ellipse(p, m, {c.w * 0.30f, c.h * 0.40f}, -30); }, dark);
    c.Paint([&](Vec2 p) { return Ellipse(p, m + Vec2{-2, 2}, {c.w * 0.27f, c.h * 0.37f}, -30); }, body);
    // The crease down the middle, a gentle S.
    c.Paint([&](Vec2 p) {
        Vec2 a = m + Vec2{-12, -24}, b = m + Vec2{0, 0}, e = m + Vec2{12, 24};
        return std::min(Segment(p, a, b, 2.5f), Segment(p, b + Vec2{0, 0}, e, 2.5f));
    }, dark);
    c.Paint([&](Vec2 p) { return Ellipse(p, m + Vec2{-14, 10}, {5, 12}, -30); }, light * Color{1, 1, 1, 0.7f}, 2.0f);
}

std::vector<SpriteSource> MakeSprites() {
    std::vector<SpriteSource> s;
    // The returned reference points into `s`, and the next add may move the elements. Finish
    // painting one sprite before adding another.
    auto add = [&](std::string name, int w, int h, Vec4 border = {}) -> Canvas& {
        s.push_back({std::move(name), Canvas(w, h), border});
        return s.back().canvas;
    };
    const Color white = Color::White();

    add("white", 8, 8).Paint([](Vec2) { return -10.0f; }, white);

    // The box starts 1 pixel in and its corners have radius 20, so the curves end at pixel 21,
    // within the 24 pixel border that slicing leaves unstretched.
    add("rounded_rect", 64, 64, {24, 24, 24, 24})
        .Paint([](Vec2 p) { return Box(p, {32, 32}, {31, 31}, 20); }, white);
    {
        Canvas& c = add("rounded_rect_outline", 64, 64, {24, 24, 24, 24});
        // The max with the negated inner box cuts it out of the outer one. The sides are 31 - 25 =
        // 6 pixels thick, and the inner radius 20 - 6 = 14 keeps the corners equally thick.
        c.Paint([](Vec2 p) { return std::max(Box(p, {32, 32}, {31, 31}, 20), -Box(p, {32, 32}, {25, 25}, 14)); },
                white);
    }
    add("circle", 128, 128).Paint([](Vec2 p) { return Circle(p, {64, 64}, 62); }, white);
    add("ring", 128, 128).Paint([](Vec2 p) { return std::fabs(Circle(p, {64, 64}, 55)) - 7; }, white);
    {
        Canvas& c = add("soft_circle", 64, 64);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                float r = (Vec2{x + 0.5f, y + 0.5f} - Vec2{32, 32}).Magnitude() / 31.0f;
                // Writes pixels directly because this is a smooth falloff, not an edge: halfway
                // out, alpha is (1 - 0.25)^2 = 0.5625. Equal channels make it premultiplied white.
                float a = r >= 1 ? 0 : std::pow(1 - r * r, 2.0f);
                c.px[size_t(y) * c.w + x] = {a, a, a, a};
            }
    }
    add("arrow", 64, 64).Paint([](Vec2 p) {
        return Polygon(p, {{32, 62}, {4, 30}, {22, 30}, {22, 2}, {42, 2}, {42, 30}, {60, 30}});
    }, white);

    DrawBean(add("icon_bean_red", 96, 96), Rgb(214, 52, 48), Rgb(120, 22, 26), Rgb(255, 170, 150));
    DrawBean(add("icon_bean_brown", 96, 96), Rgb(128, 74, 40), Rgb(64, 34, 18), Rgb(200, 150, 110));
    {
        Canvas& c = add("icon_cup", 96, 96);
        const Color rim = Rgb(90, 70, 60);
        auto body = [](Vec2 p) { return Polygon(p, {{18, 76}, {68, 76}, {62, 14}, {24, 14}}) - 3; };
        auto handle = [](Vec2 p) { return std::fabs(Circle(p, {70, 48}, 14)) - 5; };
        // Taking 3 more off the union of body and handle grows both by 3 pixels, giving one
        // outline with no line where they join. It must be painted before the white shapes that
        // cover its middle.
        c.Paint([&](Vec2 p) { return std::min(body(p), handle(p)) - 3; }, rim);
        c.Paint(handle, white);
        c.Paint(body, white);
        c.Paint([](Vec2 p) { return Ellipse(p, {43, 74}, {25, 7}, 0); }, rim);
        c.Paint([](Vec2 p) { return Ellipse(p, {43, 74}, {22, 5}, 0); }, Rgb(120, 66, 34));
        c.Paint([](Vec2 p) { return Box(p, {43, 40}, {19, 5}, 2); }, Rgb(214, 80, 60));
    }
    {
        Canvas& c = add("icon_cash", 112, 72);
        c.Paint([](Vec2 p) { return Box(p, {56, 36}, {54, 34}, 8); }, Rgb(30, 110, 50));
        c.Paint([](Vec2 p) { return Box(p, {56, 36}, {48, 28}, 5); }, Rgb(98, 190, 92));
        c.Paint([](Vec2 p) { return Circle(p, {56, 36}, 17); }, Rgb(30, 110, 50));
        c.Paint([](Vec2 p) { return Circle(p, {56, 36}, 13); }, Rgb(170, 230, 150));
        c.Paint([](Vec2 p) { return std::min(Circle(p, {22, 36}, 5), Circle(p, {90, 36}, 5)); }, Rgb(30, 110, 50));
    }
    add("icon_tick", 96, 96).Paint([](Vec2 p) {
        return std::min(Segment(p, {16, 50}, {38, 26}, 9), Segment(p, {38, 26}, {80, 72}, 9));
    }, white);
    {
        Canvas& c = add("icon_gear", 96, 96);
        c.Paint([](Vec2 p) {
            Vec2 d = p - Vec2{48, 48};
            float a = std::atan2(d.y, d.x);
            // Eight teeth: widen the radius where the angle is close to a tooth's centre.
            float t = std::cos(a * 8);
            // The radius is 32 where t is at most 0.2 and 42 from about 0.53 upwards; the ramp
            // between them slopes the sides of the teeth.
            float r = 32 + 10 * Mathf::Clamp01((t - 0.2f) * 3.0f);
            return d.Magnitude() - r;
        }, white);
        c.Cut([](Vec2 p) { return Circle(p, {48, 48}, 14); });
    }
    {
        Canvas& c = add("icon_lock", 96, 96);
        c.Paint([](Vec2 p) {
            // The half ring of radius 20 meets the two legs at y 56, at x 48 - 20 = 28 and 48 + 20
            // = 68, with the same half thickness of 6.
            if (p.y >= 56) return std::fabs(Circle(p, {48, 56}, 20)) - 6;
            return std::min(Segment(p, {28, 56}, {28, 40}, 6), Segment(p, {68, 56}, {68, 40}, 6));
        }, white);
        c.Paint([](Vec2 p) { return Box(p, {48, 34}, {32, 26}, 7); }, white);
        c.Cut([](Vec2 p) { return std::min(Circle(p, {48, 38}, 7), Box(p, {48, 26}, {3, 9}, 2)); });
    }
    add("icon_plus", 64, 64).Paint([](Vec2 p) {
        return std::min(Box(p, {32, 32}, {26, 8}, 4), Box(p, {32, 32}, {8, 26}, 4));
    }, white);
    return s;
}

// Adding 0.5 rounds to the nearest byte, so 0.5 becomes 128, and the clamp stops values above 1
// from wrapping.
uint8_t Byte(float v) { return uint8_t(Mathf::Clamp01(v) * 255.0f + 0.5f); }

}  // namespace

SpriteAtlas::SpriteAtlas() {
    std::vector<SpriteSource> sources = MakeSprites();
    // Four pixels of padding around each sprite, filled with copies of its edge, so filtering
    // at a sprite's edge never pulls in a neighbour.
    const int pad = 4;
    std::vector<stbrp_rect> rects(sources.size());
    for (size_t i = 0; i < sources.size(); ++i) {
        rects[i].id = int(i);
        rects[i].w = sources[i].canvas.w + 2 * pad;
        rects[i].h = sources[i].canvas.h + 2 * pad;
    }
    // One node per column of the atlas lets the packer place rectangles at single pixel precision.
    std::vector<stbrp_node> nodes(width_);
    stbrp_context ctx;
    stbrp_init_target(&ctx, width_, height_, nodes.data(), int(nodes.size()));
    if (!stbrp_pack_rects(&ctx, rects.data(), int(rects.size())))
        Log::Error("render: the sprite atlas is too small; some sprites are missing");

    pixels_.assign(size_t(width_) * height_ * 4, 0);
    for (const stbrp_rect& r : rects) {
        // A sprite that did not fit gets no name or record, so Find returns nullptr for it and the
        // indices of later sprites move down by one.
        if (!r.was_packed) continue;
        const SpriteSource& src = sources[r.id];
        const Canvas& c = src.canvas;
        for (int y = -pad; y < c.h + pad; ++y)
            for (int x = -pad; x < c.w + pad; ++x) {
                // Clamping makes the padding repeat the border pixels: x from -4 to -1 reads
                // column 0.
                const Color& p = c.px[size_t(Mathf::Clamp(y, 0, c.h - 1)) * c.w + Mathf::Clamp(x, 0, c.w - 1)];
                uint8_t* d = &pixels_[(size_t(r.y + pad + y) * width_ + (r.x + pad + x)) * 4];
                d[0] = Byte(p.r);
                d[1] = Byte(p.g);
                d[2] = Byte(p.b);
                d[3] = Byte(p.a);
            }
        names_.push_back(src.name);
        SpriteInfo info;
        info.size = {float(c.w), float(c.h)};
        info.border = src.border;
        // Covers the picture without its padding, as fractions of the atlas: a sprite 128 pixels
        // wide gets 128 / 512 = 0.25.
        info.uv = {float(r.x + pad) / width_, float(r.y + pad) / height_, float(c.w) / width_,
                   float(c.h) / height_};
        sprites_.push_back(info);
    }
}

int SpriteAtlas::IndexOf(std::string_view name) const {
    for (size_t i = 0; i < names_.size(); ++i)
        if (names_[i] == name) return int(i);
    return -1;
}

// A missing name passes on as -1, which At turns into nullptr.
const SpriteInfo* SpriteAtlas::Find(std::string_view name) const { return At(IndexOf(name)); }

const SpriteAtlas& SpriteAtlas::Default() {
    static const SpriteAtlas atlas;
    return atlas;
}
