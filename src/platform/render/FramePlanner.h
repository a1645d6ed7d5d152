#pragma once
// Turns a RenderFrame into a FramePlan: groups mesh draws into instanced batches, places
// blob shadows, builds camera-facing geometry for particles, lines and labels, lays out text
// (keeping each label's layout while its shape stays the same) and builds the UI's
// triangles. Bad entries are skipped with one error per kind of fault. Once its lists have
// grown to a scene's size, planning that scene allocates nothing.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/render/FontAtlas.h"
#include "platform/render/FramePlan.h"
#include "platform/render/IRenderer.h"
#include "platform/render/SpriteAtlas.h"

class FramePlanner {
public:
    /// Uses the shared SpriteAtlas::Default() and FontAtlas::Default().
    FramePlanner();
    FramePlanner(const SpriteAtlas& sprites, const FontAtlas& font);

    /// Replaces `plan` with the plan of `frame`.
    void Build(const RenderFrame& frame, FramePlan& plan);
    /// Counts of the last Build (drawCalls as the plan would issue them).
    const RenderStats& Stats() const { return stats_; }

    const SpriteAtlas& Sprites() const { return *sprites_; }
    const FontAtlas& Font() const { return *font_; }

private:
    struct Vtx2 {
        Vec2 p, uv;
    };
    void PlanCamera(const RenderFrame& frame, FramePlan& plan);
    void PlanMeshes(const RenderFrame& frame, FramePlan& plan);
    void PlanShadows(const RenderFrame& frame, FramePlan& plan);
    void PlanWorldSprites(const RenderFrame& frame, FramePlan& plan);
    void PlanLines(const RenderFrame& frame, FramePlan& plan);
    void PlanParticles(const RenderFrame& frame, FramePlan& plan);
    void PlanLabels(const RenderFrame& frame, FramePlan& plan);
    void PlanUi(const RenderFrame& frame, FramePlan& plan);
    void PlanUiQuad(const UiQuad& q, const PixelRect* clip, FramePlan& plan);
    void PlanUiText(const UiText& t, size_t index, const PixelRect* clip, FramePlan& plan);
    // Where a UI entry with `clip` may draw: false when it shows nothing, else `out` is
    // null for "anywhere" or points at `scratch` holding the pixels it keeps to.
    bool UiClip(const std::optional<Rect>& clip, const FramePlan& plan, PixelRect& scratch, const PixelRect*& out);

    int TextureIndex(FramePlan& plan, const std::string& name);
    const SpriteInfo* Sprite(const std::string& name);
    // Flat 2D triangles of an image: simple, 9-sliced or filled. Positions in the target's
    // units inside `rect`; `border` is the drawn border size in the same units.
    void SpriteTriangles(const SpriteInfo& s, const Rect& rect, const Vec4* border, FillMethod fill,
                         float amount, FillOrigin origin, bool clockwise);
    // `clip` (UI only, may be null) is the scissor the emitted batch keeps to.
    void EmitTriangles(FramePlan& plan, std::vector<OverlayBatch>& batches, OverlayPass pass, Color c,
                       const Mat4& toWorld, const PixelRect* clip = nullptr);
    static void AddBatch(std::vector<OverlayBatch>& batches, OverlayPass pass, bool text, int first, int count,
                         const PixelRect* clip = nullptr);
    void EmitGlyphs(FramePlan& plan, std::vector<OverlayBatch>& batches, OverlayPass pass,
                    const std::vector<GlyphQuad>& glyphs, Color c, Color outline, float outlineTexels, Vec3 origin,
                    Vec3 right, Vec3 up, float scale, const PixelRect* clip = nullptr);
    // The glyphs of a text in a box of width x height at the origin: kept per label (`key`)
    // and laid out again only when the text, size, box, alignment or wrapping changed.
    const std::vector<GlyphQuad>& LaidOut(uint64_t key, const std::string& text, float size, float width,
                                          float height, TextAlignX alignX, TextAlignY alignY, bool wrap);
    static uint64_t LabelKey(uint64_t label, int kind, size_t index);
    void ForgetUnusedTexts();
    void BuildReceiverGrid(const RenderFrame& frame);

    // Logs `message` the first time `key` is seen; counts the entry as skipped.
    void ReportOnce(const std::string& key, const std::string& message);

    const SpriteAtlas* sprites_;
    const FontAtlas* font_;
    std::set<std::string> reported_;
    RenderStats stats_;
    Vec3 cameraRight_, cameraUp_, cameraForward_;

    // Scratch space kept between frames so planning does not allocate once warm.
    std::vector<Vtx2> tris_;
    std::vector<int> order_;
    std::vector<float> keys_;
    std::vector<MeshInstance> built_;
    std::vector<int> texture_;
    std::vector<uint8_t> state_;
    std::vector<Vec3> lineLeft_, lineRight_;
    std::vector<Color> lineColours_;
    struct Box {
        Vec3 min, max;
    };
    std::vector<Box> boxes_;
    std::vector<uint8_t> usable_;  ///< per mesh: 0 not drawn, 1 opaque (a receiver), 2 see-through

    // Shadow receivers filed by cell of a grid over the casters' area (see PlanShadows).
    struct ReceiverGrid {
        float originX = 0, originZ = 0, inverseCell = 0;
        int columns = 1, rows = 1;
        std::vector<int> start;    ///< per cell, where its receivers begin in `entries`; one more at the end
        std::vector<int> entries;  ///< mesh indices
        std::vector<int> fill;     ///< filing cursor per cell
        int Column(float x) const;
        int Row(float z) const;
    };
    ReceiverGrid grid_;

    struct CachedText {
        std::string text;
        float size = 0, width = 0, height = 0;
        TextAlignX alignX = TextAlignX::Center;
        TextAlignY alignY = TextAlignY::Middle;
        bool wrap = false;
        bool valid = false;
        uint64_t lastUsed = 0;
        std::vector<GlyphQuad> glyphs;
    };
    std::unordered_map<uint64_t, CachedText> texts_;
    uint64_t builds_ = 0;
};
