#pragma once
// One frame as the renderer sees it: plain values only. Scene components fill a RenderFrame
// each frame and hand it to an IRenderer; nothing here points back into the scene, so the
// same frame can be drawn by the GL backend, counted by the null backend or kept for a test.
//
// World frame: y up, +z forward, +x right (left-handed), metres. Screen-space UI is in
// drawable pixels with the origin at the bottom-left corner.
#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/core/Math.h"

/// The built-in meshes. Sizes follow the usual editor primitives so level data reads the same:
/// - Cube: 1 x 1 x 1, centred.
/// - Sphere: diameter 1, centred; shaded faceted (low-poly).
/// - Cylinder: diameter 1, height 2 (y from -1 to 1).
/// - Capsule: diameter 1, height 2 including the round ends.
/// - Cone: base diameter 1 at y = -0.5, tip at y = 0.5.
/// - Plane: 10 x 10 in the XZ plane, facing +y.
/// - Quad: 1 x 1 in the XY plane, facing -z (towards a camera that looks along +z).
/// Texture coordinates run 0..1 per face (Cube, Plane, Quad), around and up (Sphere,
/// Cylinder, Capsule, Cone: u around the y axis, v from bottom to top).
enum class PrimitiveMesh : uint8_t { Cube, Sphere, Cylinder, Capsule, Cone, Plane, Quad };
inline constexpr int PrimitiveMeshCount = 7;

/// Offset of one named texture property of a material, in texture units (1 = the whole
/// texture). Effects are placed by the height within the mesh, h = 0 at the mesh's lowest
/// point and 1 at its highest (before the world transform), so they work on any primitive.
/// The renderer knows these properties:
/// - "_MainTex": scrolls the main texture.
/// - "_MaskTexture": a band of noise that lightens the surface, centred at h = 0.5 - offset.y:
///   offset.y = 0 puts it across the middle and |offset.y| >= 0.8 moves it off the mesh;
///   offset.x scrolls the noise sideways. Scrolling offset.y sweeps the band over a tree
///   crown (from 1 down to -1 sweeps it upwards).
/// - "_EmissionTex": a fill level. Below h = 0.5 - offset.y the surface shows the material's
///   emission colour (unlit); above it, the material's own lit colour. offset.y = -0.5 fills
///   the mesh, 0 fills half of it, 0.5 empties it.
/// Any other property logs one error per name and is ignored.
struct TextureOffset {
    std::string property;  ///< property name, e.g. "_MaskTexture"
    Vec2 offset;           ///< texture units
    bool operator==(const TextureOffset&) const = default;
};

/// A draw's offsets, kept inside the draw so that copying a material's offsets into it (every
/// frame, for every mesh) costs no allocation: room for the three properties the renderer
/// knows and one more. Entries past that are dropped.
class TextureOffsetList {
public:
    static constexpr size_t kCapacity = 4;
    TextureOffsetList() = default;
    TextureOffsetList(std::initializer_list<TextureOffset> offsets) {
        for (const TextureOffset& o : offsets) push_back(o);
    }
    void Assign(const std::vector<TextureOffset>& offsets) {
        clear();
        for (const TextureOffset& o : offsets) push_back(o);
    }
    void push_back(const TextureOffset& o) {
        if (size_ < kCapacity) items_[size_++] = o;
    }
    void clear() { size_ = 0; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const TextureOffset& operator[](size_t i) const { return items_[i]; }
    const TextureOffset* begin() const { return items_.data(); }
    const TextureOffset* end() const { return items_.data() + size_; }
    bool operator==(const TextureOffsetList& o) const { return std::equal(begin(), end(), o.begin(), o.end()); }

private:
    std::array<TextureOffset, kCapacity> items_{};
    size_t size_ = 0;
};

/// How a mesh looks.
struct DrawMaterial {
    Color color = Color::White();  ///< base colour; alpha < 1 draws it see-through (sorted)
    /// Main texture by name, multiplied with `color`; empty means none. Known names:
    /// "wood" (floor planks), "tiles" (pastel floor tiles), "checker", "noise", "stripes"
    /// (awning stripes), or any sprite name (the sprite is stretched over each face). Unknown
    /// names draw untextured and log one error per name.
    std::string texture;
    Vec2 tiling = Vec2::One();       ///< repeats of the main texture per texture unit, > 0
    /// Maps the main texture by world position (metres x tiling) instead of the mesh's own
    /// coordinates, so neighbouring floor tiles of any size line up seamlessly.
    bool worldMapped = false;
    TextureOffsetList offsets;           ///< per-property offsets, see TextureOffset
    Color emission = Color::Black();     ///< added unlit light, rgb 0..1 (alpha ignored)
    bool unlit = false;                  ///< ignore the light: shows `color` as is

    bool operator==(const DrawMaterial&) const = default;
};

/// One mesh to draw. Draws of the same mesh and main texture are drawn together in one
/// instanced call whatever their colours, emission or offsets, so a hundred beans cost one
/// call; see-through ones (colour alpha < 1) are sorted back to front instead.
struct MeshDraw {
    PrimitiveMesh mesh = PrimitiveMesh::Cube;
    Mat4 world;             ///< local-to-world transform (any translation, rotation, scale)
    DrawMaterial material;
    /// Puts a soft blob shadow on whatever lies below the mesh (the highest draw under its
    /// centre, else the ground at RenderFrame::groundHeight), sized by its footprint and
    /// fading as it rises.
    bool castsShadow = true;
};

/// The viewpoint.
struct RenderCamera {
    Vec3 position{0, 10, -10};             ///< metres, world
    Quat rotation = Quat::Euler(45, 0, 0);  ///< looks along rotation * +z
    /// When set, used instead of position and rotation (world-to-view, view looks along +z).
    std::optional<Mat4> viewMatrix;
    float fieldOfView = 60.0f;  ///< vertical, degrees, 1..179
    float nearClip = 0.3f;      ///< metres, > 0
    float farClip = 200.0f;     ///< metres, > nearClip
    Color clearColor = Color::FromBytes(236, 214, 186);
};

/// One directional light and the ambient term.
struct RenderLight {
    Vec3 direction{-0.35f, -1.0f, 0.45f};  ///< the way the light travels, world (normalised here)
    Color color = Color::FromBytes(255, 240, 220);  ///< rgb 0..1
    float intensity = 0.8f;                         ///< >= 0
    Color ambient = Color::FromBytes(118, 110, 118);  ///< rgb 0..1, added everywhere lit
};

/// One camera-facing particle.
struct Particle {
    Vec3 position;                 ///< metres, world
    float size = 0.2f;             ///< metres, width of the billboard, >= 0
    Color color = Color::White();  ///< multiplies the sprite
    float rotation = 0.0f;         ///< degrees about the view axis, counter-clockwise on screen
};

/// All particles of one effect, drawn with one sprite.
struct ParticleSystemDraw {
    std::string sprite = "soft_circle";  ///< sprite name (see SpriteAtlas)
    bool additive = false;               ///< adds light instead of covering (sparks, glows)
    std::vector<Particle> particles;
};

/// A camera-facing ribbon through points: a line or a trail. Width and colour run from the
/// first point's values to the last point's.
struct LineDraw {
    std::vector<Vec3> points;  ///< metres, world; fewer than 2 draws nothing
    float startWidth = 0.1f;   ///< metres, >= 0
    float endWidth = 0.1f;     ///< metres, >= 0
    Color startColor = Color::White();
    Color endColor = Color::White();
};

/// A sprite lying in the world, e.g. a ground marker.
struct WorldSpriteDraw {
    std::string sprite = "rounded_rect";  ///< sprite name
    Color color = Color::White();
    /// Pose of the sprite's plane: it lies in the local XY plane, centred, facing -z (like
    /// PrimitiveMesh::Quad). A ground marker uses a rotation of 90 degrees about +x.
    Mat4 world;
    Vec2 size = Vec2::One();  ///< metres, drawn size before `world`, >= 0
    /// Keeps the sprite's border at its own scale (9-slice) instead of stretching it, with
    /// `pixelsPerUnit` sprite pixels per metre.
    bool sliced = true;
    float pixelsPerUnit = 100.0f;  ///< > 0
};

/// Horizontal placement of text in its rectangle.
enum class TextAlignX : uint8_t { Left, Center, Right };
/// Vertical placement of text in its rectangle.
enum class TextAlignY : uint8_t { Bottom, Middle, Top };

/// A text label in the world that always faces the camera.
struct WorldTextDraw {
    std::string text;             ///< UTF-8; '\n' starts a new line
    uint64_t label = 0;           ///< as UiText::label
    Vec3 position;                ///< metres, world: the centre of the text block
    float size = 0.5f;            ///< metres, height of one line of text, > 0
    Color color = Color::White();
    bool outline = true;          ///< dark rim so the text reads on any background
    Color outlineColor = Color::FromBytes(40, 28, 22);
    bool onTop = true;            ///< drawn over the scene instead of hidden behind objects
};

/// How an image shows only part of itself.
enum class FillMethod : uint8_t { None, Horizontal, Vertical, Radial360 };
/// Where a fill starts. Horizontal: Left/Right; Vertical: Bottom/Top; Radial360: the edge
/// the sweep starts from (Bottom, Right, Top or Left).
enum class FillOrigin : uint8_t { Left, Right, Bottom, Top };

/// A screen-space image (also the face of a button: the widget layer picks the tint).
struct UiQuad {
    Rect rect;                     ///< drawable pixels, origin bottom-left
    std::string sprite = "white";  ///< sprite name; empty means "white"
    /// The sprite's SpriteAtlas::IndexOf when the writer knows it (saves a lookup by name
    /// per quad per frame); -1 looks `sprite` up.
    int spriteIndex = -1;
    Color color = Color::White();
    FillMethod fill = FillMethod::None;
    float fillAmount = 1.0f;       ///< 0..1, share of the image shown by `fill`
    FillOrigin fillOrigin = FillOrigin::Left;
    bool fillClockwise = true;     ///< Radial360 sweep direction on screen
    /// Draws the sprite's border unstretched (9-slice); ignored while `fill` is not None.
    bool sliced = false;
    float borderScale = 1.0f;      ///< screen pixels per sprite border pixel, > 0
    float rotation = 0.0f;         ///< degrees counter-clockwise about the rect's centre
    /// Drawable pixels, origin bottom-left: only the part inside shows (a rect of no area
    /// shows nothing). None: shown wherever it lies.
    std::optional<Rect> clip;
};

/// Screen-space text.
struct UiText {
    std::string text;              ///< UTF-8; '\n' starts a new line
    /// Who shows the text, the same from frame to frame (0: nobody in particular). The
    /// renderer keeps a label's layout while its text, size, box, alignment and wrapping
    /// stay the same.
    uint64_t label = 0;
    Rect rect;                     ///< drawable pixels, origin bottom-left
    float fontSize = 32.0f;        ///< pixels, line height of the font, > 0
    Color color = Color::White();
    TextAlignX alignX = TextAlignX::Center;
    TextAlignY alignY = TextAlignY::Middle;
    bool wrap = false;             ///< breaks lines at spaces to stay inside rect.width
    bool outline = false;
    Color outlineColor = Color::FromBytes(40, 28, 22);
    float outlineWidth = 2.0f;     ///< pixels, 0..6
    std::optional<Rect> clip;      ///< as UiQuad::clip
};

/// One entry of the UI list, drawn in list order.
using UiDraw = std::variant<UiQuad, UiText>;

/// The UI list of a frame: reads like a vector of UiDraw, but clear() keeps its entries'
/// storage and Add<T>() hands back the next entry for the caller to fill, reusing the
/// strings that entry held last frame, so a steady HUD is listed without allocating.
class UiDrawList {
public:
    using value_type = UiDraw;
    UiDrawList() = default;
    UiDrawList(std::initializer_list<UiDraw> items) : items_(items), size_(items_.size()) {}
    UiDrawList& operator=(std::initializer_list<UiDraw> items) {
        items_.assign(items);
        size_ = items_.size();
        return *this;
    }

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const UiDraw& operator[](size_t i) const { return items_[i]; }
    UiDraw& operator[](size_t i) { return items_[i]; }
    const UiDraw* begin() const { return items_.data(); }
    const UiDraw* end() const { return items_.data() + size_; }
    UiDraw* begin() { return items_.data(); }
    UiDraw* end() { return items_.data() + size_; }

    /// Forgets the entries; their storage stays for the next frame's.
    void clear() { size_ = 0; }
    void push_back(const UiDraw& d) { Next() = d; }
    void push_back(UiDraw&& d) { Next() = std::move(d); }
    /// The next entry as a default T (its strings keep their storage): fill it in.
    template <class T>
    T& Add() {
        UiDraw& slot = Next();
        if (T* reuse = std::get_if<T>(&slot)) {
            Renew(*reuse);
            return *reuse;
        }
        return slot.template emplace<T>();
    }

private:
    UiDraw& Next() {
        if (size_ == items_.size()) items_.emplace_back();
        return items_[size_++];
    }
    static void Renew(UiQuad& q) {
        std::string sprite = std::move(q.sprite);
        q = UiQuad{};
        q.sprite = std::move(sprite);
        q.sprite.assign("white");
    }
    static void Renew(UiText& t) {
        std::string text = std::move(t.text);
        t = UiText{};
        t.text = std::move(text);
        t.text.clear();
    }
    std::vector<UiDraw> items_;
    size_t size_ = 0;
};

/// Everything drawn in one frame.
struct RenderFrame {
    int width = 540;   ///< drawable pixels, > 0
    int height = 960;  ///< drawable pixels, > 0
    RenderCamera camera;
    RenderLight light;
    float groundHeight = 0.0f;  ///< metres: where blob shadows land when nothing is below
    std::vector<MeshDraw> meshes;
    std::vector<ParticleSystemDraw> particles;
    std::vector<LineDraw> lines;  ///< lines and trails
    std::vector<WorldSpriteDraw> sprites;
    std::vector<WorldTextDraw> labels;
    UiDrawList ui;  ///< on top of everything, in order

    void Clear() {
        meshes.clear();
        particles.clear();
        lines.clear();
        sprites.clear();
        labels.clear();
        ui.clear();
    }
};
