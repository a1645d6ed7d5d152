#pragma once
// Turns a RenderFrame into a FramePlan: groups mesh draws into instanced batches, places
// blob shadows, builds camera-facing geometry for particles, lines and labels, lays out text
// and builds the UI's triangles. Bad entries are skipped with one error per kind of fault.
#include <set>
#include <string>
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
    void PlanUiQuad(const UiQuad& q, FramePlan& plan);
    void PlanUiText(const UiText& t, FramePlan& plan);

    int TextureIndex(FramePlan& plan, const std::string& name);
    const SpriteInfo* Sprite(const std::string& name);
    // Flat 2D triangles of an image: simple, 9-sliced or filled. Positions in the target's
    // units inside `rect`; `border` is the drawn border size in the same units.
    void SpriteTriangles(const SpriteInfo& s, const Rect& rect, const Vec4* border, FillMethod fill,
                         float amount, FillOrigin origin, bool clockwise);
    void EmitTriangles(FramePlan& plan, std::vector<OverlayBatch>& batches, OverlayPass pass, Color c,
                       const Mat4& toWorld);
    static void AddBatch(std::vector<OverlayBatch>& batches, OverlayPass pass, bool text, int first, int count);
    void EmitGlyphs(FramePlan& plan, std::vector<OverlayBatch>& batches, OverlayPass pass, Color c,
                    Color outline, float outlineTexels, Vec3 origin, Vec3 right, Vec3 up, float scale);

    // Logs `message` the first time `key` is seen; counts the entry as skipped.
    void ReportOnce(const std::string& key, const std::string& message);

    const SpriteAtlas* sprites_;
    const FontAtlas* font_;
    std::set<std::string> reported_;
    RenderStats stats_;
    Vec3 cameraRight_, cameraUp_, cameraForward_;

    // Scratch space kept between frames so planning does not allocate once warm.
    std::vector<Vtx2> tris_;
    std::vector<GlyphQuad> glyphs_;
    std::vector<int> order_;
    std::vector<float> keys_;
    struct Box {
        Vec3 min, max;
    };
    std::vector<Box> boxes_;
};
