/*
 * Turns a RenderFrame into a FramePlan: instance and overlay vertex arrays, and batches that index
 * into them. Build runs PlanCamera first because mesh sorting, lines, particles and labels read
 * the view, camera position and axes it sets. Sprites and UI images share SpriteTriangles, which
 * fills tris_, and EmitTriangles, which turns that into vertices; labels and UI texts share
 * LaidOut, which caches layouts between builds, and EmitGlyphs. Unusable input is replaced or
 * skipped, often with a ReportOnce log. Scratch arrays are members that keep their capacity, so
 * one planner handles one Build at a time.
 */
#include "platform/render/FramePlanner.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "platform/core/Log.h"
#include "platform/render/PrimitiveMeshes.h"
#include "platform/render/ProceduralTextures.h"

namespace {

const std::string kSpriteTexture = "#sprites";

bool Finite(const Mat4& m) {
    for (float v : m.m)
        if (!std::isfinite(v)) return false;
    return true;
}
bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(const Rect& r) {
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
}

void Bytes(Color c, uint8_t out[4]) {
    // Rounds to the nearest step: 0.5 becomes 127.5 + 0.5 = 128. A non-finite channel turns into 0
    // first, since converting NaN to an integer is undefined.
    auto b = [](float v) { return uint8_t(Mathf::Clamp01(std::isfinite(v) ? v : 0.0f) * 255.0f + 0.5f); };
    out[0] = b(c.r);
    out[1] = b(c.g);
    out[2] = b(c.b);
    out[3] = b(c.a);
}

void Put4(float out[4], float a, float b, float c, float d) {
    out[0] = a;
    out[1] = b;
    out[2] = c;
    out[3] = d;
}

// Blob shadows: darkness right under an object and the height at which it has faded out.
constexpr float kShadowDarkness = 0.6f;
// The fade is linear: an object 1.5 metres up has fade 0.5, so its blob has darkness 0.6 * 0.5 =
// 0.3.
constexpr float kShadowFadeHeight = 3.0f;  // metres

}  // namespace

FramePlanner::FramePlanner() : FramePlanner(SpriteAtlas::Default(), FontAtlas::Default()) {}

// Only the addresses are kept, so both atlases must outlive the planner.
FramePlanner::FramePlanner(const SpriteAtlas& sprites, const FontAtlas& font)
    : sprites_(&sprites), font_(&font) {}

void FramePlanner::ReportOnce(const std::string& key, const std::string& message) {
    // Each occurrence counts in this build's stats, including input that was replaced by a
    // default, but the log gets a line only the first time a key turns up. A fault repeated every
    // frame therefore does not flood it.
    ++stats_.skipped;
    if (reported_.insert(key).second) Log::Error(message);
}

const SpriteInfo* FramePlanner::Sprite(const std::string& name) {
    // An empty name means plain white and is not reported. The result is null only when the atlas
    // lacks "white" as well, which is why callers test it.
    const SpriteInfo* s = sprites_->Find(name.empty() ? std::string_view("white") : std::string_view(name));
    if (!s) {
        ReportOnce("sprite:" + name, "render: unknown sprite \"" + name + "\"; drawing a plain white one");
        s = sprites_->Find("white");
    }
    return s;
}

int FramePlanner::TextureIndex(FramePlan& plan, const std::string& name) {
    // A linear search, as the list holds each name of the frame once. Entries are only appended
    // during a build, so an index handed out earlier stays right.
    auto it = std::find(plan.textures.begin(), plan.textures.end(), name);
    if (it != plan.textures.end()) return int(it - plan.textures.begin());
    plan.textures.push_back(name);
    return int(plan.textures.size() - 1);
}

void FramePlanner::Build(const RenderFrame& frame, FramePlan& plan) {
    plan.Clear();
    stats_ = RenderStats{};
    ++builds_;
    // Forgetting walks the whole cache, so it runs once in 256 builds.
    if (builds_ % 256 == 0) ForgetUnusedTexts();
    // Index 0 has to be the untextured entry: PlanMeshes starts every draw at texture 0.
    plan.textures.push_back("");
    PlanCamera(frame, plan);
    PlanMeshes(frame, plan);
    PlanShadows(frame, plan);
    PlanWorldSprites(frame, plan);
    // Lines, particles and labels all append to effectBatches, so the order of these three calls
    // is the order of their batches.
    PlanLines(frame, plan);
    PlanParticles(frame, plan);
    PlanLabels(frame, plan);
    PlanUi(frame, plan);
    stats_.meshBatches = int(plan.opaque.size() + plan.transparent.size());
    stats_.shadows = int(plan.shadows.size());
    stats_.overlayVertices = int(plan.overlay.size());
    stats_.drawCalls = plan.DrawCalls();
}

void FramePlanner::PlanCamera(const RenderFrame& frame, FramePlan& plan) {
    plan.width = frame.width;
    plan.height = frame.height;
    // The aspect ratio below divides by the height, so neither side may stay at zero or less.
    if (plan.width <= 0 || plan.height <= 0) {
        ReportOnce("viewport", "render: frame size " + std::to_string(frame.width) + "x" +
                                   std::to_string(frame.height) + " is empty; drawing at 1x1");
        plan.width = std::max(plan.width, 1);
        plan.height = std::max(plan.height, 1);
    }
    const RenderCamera& cam = frame.camera;
    float fov = cam.fieldOfView, nearClip = cam.nearClip, farClip = cam.farClip;
    // Written as negated tests so that NaN, for which every comparison is false, is caught too.
    // One bad value replaces all three, which keeps near and far consistent with each other.
    if (!(fov >= 1 && fov <= 179) || !(nearClip > 0) || !(farClip > nearClip)) {
        ReportOnce("camera", "render: camera needs 1 <= fieldOfView <= 179 and 0 < nearClip < farClip; "
                             "using 60, 0.3, 200");
        fov = 60;
        nearClip = 0.3f;
        farClip = 200;
    }
    Mat4 view;
    // A finite matrix takes precedence over position and rotation; the pose is used only without
    // one.
    if (cam.viewMatrix && Finite(*cam.viewMatrix)) {
        view = *cam.viewMatrix;
    } else {
        if (cam.viewMatrix) ReportOnce("camera-view", "render: camera view matrix is not finite; using its pose");
        Vec3 pos = Finite(cam.position) ? cam.position : Vec3{};
        view = Mat4::TRS(pos, cam.rotation.Normalized(), Vec3::One()).Inverse();
    }
    // Position and axes are read back from the view itself, so they agree with it whether it came
    // from a matrix or from the pose.
    Mat4 camToWorld = view.Inverse();
    plan.view = view;
    plan.projection = Mat4::Perspective(fov, float(plan.width) / float(plan.height), nearClip, farClip);
    plan.viewProjection = plan.projection * view;
    plan.cameraPosition = camToWorld.MultiplyPoint3x4({0, 0, 0});
    // Normalised so that a scale inside a supplied matrix does not change the size of particles
    // and labels built on these axes.
    cameraRight_ = camToWorld.MultiplyVector(Vec3::Right()).Normalized();
    cameraUp_ = camToWorld.MultiplyVector(Vec3::Up()).Normalized();
    cameraForward_ = camToWorld.MultiplyVector(Vec3::Forward()).Normalized();
    plan.clearColor = cam.clearColor;

    Vec3 dir = frame.light.direction.Normalized();
    // A unit vector has squared length 1, so a value under 0.5 means there was no usable direction
    // to normalise.
    if (!Finite(dir) || dir.SqrMagnitude() < 0.5f) dir = Vec3::Down();
    plan.lightDirection = dir;
    float intensity = std::isfinite(frame.light.intensity) ? std::max(frame.light.intensity, 0.0f) : 1.0f;
    plan.lightColor = frame.light.color * intensity;
    plan.ambient = frame.light.ambient;
}

void FramePlanner::PlanMeshes(const RenderFrame& frame, FramePlan& plan) {
    const size_t n = frame.meshes.size();
    // Entry i of built, texture and state belongs to frame.meshes[i]. The resize below keeps old
    // contents, so built[i] may be read only where state[i] is not 0.
    std::vector<MeshInstance>& built = built_;
    std::vector<int>& texture = texture_;
    std::vector<uint8_t>& state = state_;  // 0 skipped, 1 opaque, 2 transparent
    built.resize(n);
    texture.assign(n, 0);
    state.assign(n, 0);
    for (size_t i = 0; i < n; ++i) {
        const MeshDraw& d = frame.meshes[i];
        if (int(d.mesh) >= PrimitiveMeshCount) {
            ReportOnce("mesh-id", "render: a mesh draw names no built-in mesh (id " + std::to_string(int(d.mesh)) +
                                      "); skipped");
            continue;
        }
        if (!Finite(d.world)) {
            ReportOnce("mesh-world", "render: a mesh draw has a non-finite transform; skipped");
            continue;
        }
        const DrawMaterial& m = d.material;
        MeshInstance& inst = built[i];
        std::memcpy(inst.model, d.world.m, sizeof inst.model);
        Put4(inst.color, m.color.r, m.color.g, m.color.b, m.color.a);
        Put4(inst.emission, m.emission.r, m.emission.g, m.emission.b, m.unlit ? 1.0f : 0.0f);
        Vec2 tiling = m.tiling;
        // NaN also fails these tests and falls back to 1.
        if (!(tiling.x > 0) || !(tiling.y > 0)) {
            ReportOnce("tiling", "render: a material's tiling must be > 0; using 1");
            tiling = Vec2::One();
        }
        Vec2 mainOffset, mask, fill;
        bool hasMask = false, hasFill = false;
        // Listing a mask or fill switches it on, even with a zero offset. A property listed twice
        // keeps its last offset.
        for (const TextureOffset& o : m.offsets) {
            if (o.property == "_MainTex") {
                mainOffset = o.offset;
            } else if (o.property == "_MaskTexture") {
                hasMask = true;
                mask = o.offset;
            } else if (o.property == "_EmissionTex") {
                hasFill = true;
                fill = o.offset;
            } else {
                ReportOnce("property:" + o.property,
                           "render: unknown texture property \"" + o.property + "\"; its offset is ignored");
            }
        }
        Put4(inst.mainST, tiling.x, tiling.y, mainOffset.x, mainOffset.y);
        Put4(inst.masks, mask.x, mask.y, fill.x, fill.y);
        Put4(inst.flags, hasMask ? 1.0f : 0.0f, hasFill ? 1.0f : 0.0f, m.worldMapped ? 1.0f : 0.0f, 0.0f);
        if (!m.texture.empty()) {
            // Procedural names are tried first, so one wins over a sprite of the same name.
            if (ProceduralTextures::Has(m.texture)) {
                texture[i] = TextureIndex(plan, m.texture);
            } else if (const SpriteInfo* s = sprites_->Find(m.texture)) {
                texture[i] = TextureIndex(plan, kSpriteTexture);
                // A sprite cannot repeat inside the atlas: it covers each face once.
                Put4(inst.mainST, s->uv.width, s->uv.height, s->uv.x, s->uv.y);
                // World-mapped coordinates would run out of the sprite's part of the atlas into
                // its neighbours.
                inst.flags[2] = 0;
            } else {
                ReportOnce("texture:" + m.texture,
                           "render: unknown texture \"" + m.texture + "\"; drawing it untextured");
            }
        }
        // Alpha of 0.999 and up counts as opaque. PlanShadows uses the same threshold to choose
        // receivers, so the two have to change together.
        state[i] = m.color.a < 0.999f ? 2 : 1;
        ++stats_.meshDraws;
    }

    // Opaque draws: group by mesh and texture; order inside a group keeps the frame's order.
    auto effects = [&](size_t i) { return int(built[i].flags[0] > 0.5f) + 2 * int(built[i].flags[1] > 0.5f); };
    // Mesh 2, texture 3 and mask only give (2 * 4096 + 3) * 4 + 1 = 32781. The texture index has
    // to stay below 4096 to keep meshes apart in the order; emit compares the fields themselves,
    // so the key affects grouping, not correctness.
    auto key = [&](size_t i) { return (int(frame.meshes[i].mesh) * 4096 + texture[i]) * 4 + effects(i); };
    order_.clear();
    for (size_t i = 0; i < n; ++i)
        if (state[i] == 1) order_.push_back(int(i));
    // Ties go by frame order, which keeps the sort stable without stable_sort's buffer.
    std::sort(order_.begin(), order_.end(), [&](int a, int b) { return key(a) != key(b) ? key(a) < key(b) : a < b; });
    // Walks order_ and lengthens the last batch while mesh, texture, mask and fill all match. Each
    // step pushes exactly one instance, so the instances of a batch lie side by side.
    auto emit = [&](std::vector<MeshBatch>& batches, bool transparent) {
        for (int i : order_) {
            const MeshDraw& d = frame.meshes[i];
            const bool mask = effects(i) & 1, fill = effects(i) & 2;
            MeshBatch* last = batches.empty() ? nullptr : &batches.back();
            if (last && last->mesh == d.mesh && last->texture == texture[i] && last->mask == mask &&
                last->fill == fill) {
                ++last->count;
            } else {
                // The instance is pushed after this, so the current size is its own index.
                batches.push_back({d.mesh, texture[i], int(plan.instances.size()), 1, transparent, mask, fill});
            }
            plan.instances.push_back(built[i]);
        }
    };
    // Must run before order_ is refilled for the see-through draws, as emit reads it directly.
    emit(plan.opaque, false);

    // See-through draws: back to front; neighbours in that order still share a call.
    order_.clear();
    keys_.assign(n, 0);
    for (size_t i = 0; i < n; ++i)
        if (state[i] == 2) {
            order_.push_back(int(i));
            // Depth is the view-space z of the mesh's own origin, larger being farther away. For a
            // big mesh this may differ from the depth of its nearest face.
            keys_[i] = plan.view.MultiplyPoint3x4(frame.meshes[i].world.MultiplyPoint3x4({0, 0, 0})).z;
        }
    std::sort(order_.begin(), order_.end(),
              [&](int a, int b) { return keys_[a] != keys_[b] ? keys_[a] > keys_[b] : a < b; });
    emit(plan.transparent, true);
}

void FramePlanner::PlanShadows(const RenderFrame& frame, FramePlan& plan) {
    // World boxes of every drawn mesh; receivers are opaque ones.
    const size_t n = frame.meshes.size();
    boxes_.assign(n, Box{});
    // 0 unusable, 1 opaque, 2 see-through. Both 1 and 2 may cast, but only 1 is filed as a
    // receiver.
    usable_.assign(n, 0);
    for (size_t i = 0; i < n; ++i) {
        const MeshDraw& d = frame.meshes[i];
        // The same tests as in PlanMeshes, silent here because that step has already reported the
        // draw.
        if (int(d.mesh) >= PrimitiveMeshCount || !Finite(d.world)) continue;
        const MeshData& mesh = PrimitiveMeshes::Get(d.mesh);
        Vec3 c = d.world.MultiplyPoint3x4((mesh.boundsMin + mesh.boundsMax) * 0.5f);
        Vec3 e = (mesh.boundsMax - mesh.boundsMin) * 0.5f;
        Vec3 half;
        // Fits an upright box around the turned one: each world half-extent sums the local ones,
        // weighted by the row's absolute values. A cube with half-extents 0.5 turned 45 degrees
        // about y gets 0.707 * 0.5 + 0.707 * 0.5 = 0.707 along x.
        for (int row = 0; row < 3; ++row)
            half[row] = std::fabs(d.world.At(row, 0)) * e.x + std::fabs(d.world.At(row, 1)) * e.y +
                        std::fabs(d.world.At(row, 2)) * e.z;
        boxes_[i] = {c - half, c + half};
        usable_[i] = d.material.color.a < 0.999f ? 2 : 1;
    }
    // Needs boxes_ and usable_ complete, and must come before the loop below looks up cells.
    BuildReceiverGrid(frame);
    for (size_t i = 0; i < n; ++i) {
        if (!usable_[i] || !frame.meshes[i].castsShadow) continue;
        const Box& b = boxes_[i];
        Vec3 size = b.max - b.min;
        float footprint = std::max(size.x, size.z);
        if (footprint <= 1e-4f) continue;
        // Thinner than 8% of its wider side: for a 2 metre rug that is below 0.16 metres.
        const bool flat = size.y < 0.08f * footprint;
        Vec3 centre = (b.min + b.max) * 0.5f;
        // How far a surface may rise above the object's underside and still carry it, so a
        // slightly sunk object keeps its shadow. A box 1 metre tall allows 0.02 + 0.1 = 0.12
        // metres.
        float tolerance = 0.02f + 0.1f * size.y;
        // Means that no surface has been found; the test after the loop uses -1e29 to recognise
        // it.
        float surface = -1e30f;
        if (frame.groundHeight <= b.min.y + tolerance) surface = frame.groundHeight;
        // The highest receiver under the centre, among those whose footprint shares its cell.
        const size_t cell = size_t(grid_.Row(centre.z) * grid_.columns + grid_.Column(centre.x));
        for (int k = grid_.start[cell]; k < grid_.start[cell + 1]; ++k) {
            const size_t j = size_t(grid_.entries[size_t(k)]);
            if (j == i) continue;
            const Box& r = boxes_[j];
            // Either too high to be underneath, or no higher than the best surface so far.
            if (r.max.y > b.min.y + tolerance || r.max.y <= surface) continue;
            // A shared cell only says the receiver is near; this tests its actual footprint.
            if (centre.x < r.min.x || centre.x > r.max.x || centre.z < r.min.z || centre.z > r.max.z) continue;
            surface = r.max.y;
        }
        if (surface < -1e29f) continue;
        // An object sunk into its surface counts as touching it, which keeps fade at 1 or below.
        float height = std::max(0.0f, b.min.y - surface);
        // Flat things lying on something (floors, rugs, notes) throw no blob; a raised one
        // (a table top) does.
        if (flat && height < 0.25f * footprint) continue;
        float fade = 1.0f - height / kShadowFadeHeight;
        // Drops blobs too faint to matter, which is from 2.94 metres up.
        if (fade <= 0.02f) continue;
        // Wider than the object so the soft edge shows around it from the game's high camera.
        float spread = 1.8f + 0.5f * (1.0f - fade);
        ShadowInstance s;
        Put4(s.centre, centre.x, surface, centre.z, kShadowDarkness * fade);
        // The spread grows from 1.8 at contact to about 2.3 at the fade limit, so a 1 metre box on
        // the ground gets a half-size of 0.9. The lower bound of 0.05 keeps the blob of a very
        // thin object from vanishing.
        Put4(s.radii, std::max(size.x * 0.5f * spread, 0.05f), std::max(size.z * 0.5f * spread, 0.05f), 0, 0);
        plan.shadows.push_back(s);
    }
}

int FramePlanner::ReceiverGrid::Column(float x) const {
    // A position outside the grid goes to the nearest edge cell. The clamp is done in float
    // because a far-off value would overflow the int.
    float f = (x - originX) * inverseCell;
    return f > 0 ? int(std::min(f, float(columns - 1))) : 0;  // NaN lands in the first cell
}

int FramePlanner::ReceiverGrid::Row(float z) const {
    // Filing and lookup both go through Row and Column, so a caster and the receivers under its
    // centre meet in the same cell.
    float f = (z - originZ) * inverseCell;
    return f > 0 ? int(std::min(f, float(rows - 1))) : 0;
}

void FramePlanner::BuildReceiverGrid(const RenderFrame& frame) {
    // Cells over the area where casters stand (their centres are the only points asked
    // about); each receiver is filed under every cell its footprint touches there, so a
    // caster looks only at the receivers of its own cell: linear in the number of draws.
    ReceiverGrid& g = grid_;
    // Inside out, so the first caster sets all four limits.
    float x0 = 1e30f, z0 = 1e30f, x1 = -1e30f, z1 = -1e30f;
    int casters = 0;
    for (size_t i = 0; i < boxes_.size(); ++i) {
        if (!usable_[i] || !frame.meshes[i].castsShadow) continue;
        Vec3 c = (boxes_[i].min + boxes_[i].max) * 0.5f;
        x0 = std::min(x0, c.x);
        x1 = std::max(x1, c.x);
        z0 = std::min(z0, c.z);
        z1 = std::max(z1, c.z);
        ++casters;
    }
    // The fallback is a single cell: with inverseCell 0 every position maps to cell 0 and each
    // caster checks all receivers. It serves for no caster, one caster, or casters all in one
    // spot.
    g.columns = g.rows = 1;
    g.originX = casters ? x0 : 0.0f;
    g.originZ = casters ? z0 : 0.0f;
    g.inverseCell = 0;
    const float span = std::max(x1 - x0, z1 - z0);
    if (casters > 1 && span > 1e-3f && std::isfinite(span)) {
        // About one caster per cell where they spread evenly.
        constexpr int kMaxSide = 64;
        // 100 casters over 20 metres give side 10 and inverseCell 10 / 20 = 0.5, so cells are 2
        // metres wide.
        const int side = std::clamp(int(std::ceil(std::sqrt(float(casters)))), 1, kMaxSide);
        g.inverseCell = float(side) / span;
        // The farthest caster lands on the closing edge, 20 * 0.5 = 10 in that example, and needs
        // a column of its own; hence the + 1, making 11.
        g.columns = std::clamp(int((x1 - x0) * g.inverseCell) + 1, 1, kMaxSide);
        g.rows = std::clamp(int((z1 - z0) * g.inverseCell) + 1, 1, kMaxSide);
    }
    // Two passes over the receivers, counting per cell and then filing, into one array.
    const size_t cells = size_t(g.columns) * size_t(g.rows);
    // One longer than the cells, so that start[cell + 1] closes the last cell's run. Counts go in
    // one place further on, ready for the running sum.
    g.start.assign(cells + 1, 0);
    auto eachCell = [&](const Box& r, auto&& f) {
        const int cx0 = g.Column(r.min.x), cx1 = g.Column(r.max.x);
        const int cz0 = g.Row(r.min.z), cz1 = g.Row(r.max.z);
        for (int z = cz0; z <= cz1; ++z)
            for (int x = cx0; x <= cx1; ++x) f(size_t(z * g.columns + x));
    };
    for (size_t j = 0; j < boxes_.size(); ++j)
        if (usable_[j] == 1) eachCell(boxes_[j], [&](size_t cell) { ++g.start[cell + 1]; });
    // Counts of 2, 0 and 3 turn into starts 0, 2, 2, 5; the last value is the total and sizes
    // entries.
    for (size_t c = 0; c < cells; ++c) g.start[c + 1] += g.start[c];
    g.entries.resize(size_t(g.start[cells]));
    // A separate write position for each cell, since start itself has to stay intact for
    // PlanShadows.
    g.fill.assign(g.start.begin(), g.start.end() - 1);
    for (size_t j = 0; j < boxes_.size(); ++j)
        if (usable_[j] == 1) eachCell(boxes_[j], [&](size_t cell) { g.entries[size_t(g.fill[cell]++)] = int(j); });
}

void FramePlanner::AddBatch(std::vector<OverlayBatch>& batches, OverlayPass pass, bool text, int first,
                            int count, const PixelRect* clip) {
    // Lets callers pass a range that turned out empty, such as one whose particles were all
    // skipped.
    if (count <= 0) return;
    OverlayBatch* last = batches.empty() ? nullptr : &batches.back();
    // Compared by value: the pointer leads to PlanUi's reused scratch rect, so equal addresses say
    // nothing about equal clips.
    const bool sameClip = last && (clip ? last->clip == *clip : !last->clip);
    // Only a range that directly follows the last batch may join it, because a batch is one
    // unbroken run of vertices.
    if (sameClip && last->pass == pass && last->text == text && last->first + last->count == first)
        last->count += count;
    else
        batches.push_back({pass, text, first, count, clip ? std::optional<PixelRect>(*clip) : std::nullopt});
}

void FramePlanner::SpriteTriangles(const SpriteInfo& s, const Rect& rect, const Vec4* border, FillMethod fill,
                                   float amount, FillOrigin origin, bool clockwise) {
    // Each call replaces the previous triangles, so EmitTriangles has to run before the next one.
    tris_.clear();
    auto quad = [&](Vec2 p0, Vec2 p1, Vec2 t0, Vec2 t1) {
        // Pieces without area are dropped, such as the cells of a 9-slice whose border is zero on
        // one side.
        if (p1.x - p0.x <= 0 || p1.y - p0.y <= 0) return;
        Vtx2 a{p0, t0}, b{{p1.x, p0.y}, {t1.x, t0.y}}, c{p1, t1}, d{{p0.x, p1.y}, {t0.x, t1.y}};
        tris_.insert(tris_.end(), {a, b, c, a, c, d});
    };
    const Vec2 uv0 = s.uv.Min(), uv1 = s.uv.Max();
    // A non-finite amount shows the whole image.
    amount = std::isfinite(amount) ? Mathf::Clamp01(amount) : 1.0f;
    if (fill == FillMethod::Horizontal || fill == FillMethod::Vertical) {
        bool horizontal = fill == FillMethod::Horizontal;
        // An origin that does not fit the direction, such as Top for a horizontal fill, counts as
        // the near side: left or bottom.
        bool fromFar = horizontal ? origin == FillOrigin::Right : origin == FillOrigin::Top;
        Vec2 p0 = rect.Min(), p1 = rect.Max(), t0 = uv0, t1 = uv1;
        int k = horizontal ? 0 : 1;
        auto comp = [k](Vec2& v) -> float& { return k == 0 ? v.x : v.y; };
        // Position and texture are cut by the same fraction, so the image is uncovered, not
        // squeezed. At amount 0.25 from the right, a rect from x 0 to 200 keeps 150..200 and the
        // last quarter of its texture.
        if (fromFar) {
            comp(p0) = comp(p1) - (comp(p1) - comp(p0)) * amount;
            comp(t0) = comp(t1) - (comp(t1) - comp(t0)) * amount;
        } else {
            comp(p1) = comp(p0) + (comp(p1) - comp(p0)) * amount;
            comp(t1) = comp(t0) + (comp(t1) - comp(t0)) * amount;
        }
        quad(p0, p1, t0, t1);
        return;
    }
    if (fill == FillMethod::Radial360) {
        if (amount <= 0) return;
        // In the image's own square (-1..1): the sweep starts at the origin edge's midpoint
        // and turns through amount x 360 degrees.
        float start = origin == FillOrigin::Bottom ? -90.0f
                      : origin == FillOrigin::Right ? 0.0f
                      : origin == FillOrigin::Top   ? 90.0f
                                                    : 180.0f;
        // Angles grow counter-clockwise with y up, so a clockwise sweep is negative.
        float sweep = 360.0f * amount * (clockwise ? -1.0f : 1.0f);
        auto at = [&](float deg) {
            float a = deg * Mathf::Deg2Rad;
            Vec2 d{std::cos(a), std::sin(a)};
            // Divides by the larger component to push the point from the circle out to the square:
            // 45 degrees gives (0.707, 0.707), which becomes the corner (1, 1).
            d = d / std::max(std::fabs(d.x), std::fabs(d.y));
            Vec2 f{(d.x + 1) * 0.5f, (d.y + 1) * 0.5f};
            return Vtx2{{rect.x + f.x * rect.width, rect.y + f.y * rect.height},
                        {uv0.x + f.x * (uv1.x - uv0.x), uv0.y + f.y * (uv1.y - uv0.y)}};
        };
        Vtx2 centre{rect.Center(), (uv0 + uv1) * 0.5f};
        // Boundary points at the start, at every corner passed and at the end: a sweep of
        // at most a full turn passes at most four corners.
        float angles[8];
        int count = 0;
        angles[count++] = start;
        float lo = std::min(start, start + sweep), hi = std::max(start, start + sweep);
        const int firstCorner = count;
        for (float c = -315.0f; c <= 585.0f; c += 90.0f)
            if (c > lo && c < hi && count < 7) angles[count++] = c;
        // The corners were gathered by rising angle, but a clockwise sweep meets them in falling
        // order; unsorted, the triangles would overlap.
        if (sweep < 0) std::reverse(angles + firstCorner, angles + count);
        angles[count++] = start + sweep;
        // A fan around the centre, one triangle for each neighbouring pair of points. A clockwise
        // quarter from the top has the angles 90, 45 and 0 and makes two triangles.
        for (int i = 0; i + 1 < count; ++i) tris_.insert(tris_.end(), {centre, at(angles[i]), at(angles[i + 1])});
        return;
    }
    if (!border || (border->x <= 0 && border->y <= 0 && border->z <= 0 && border->w <= 0)) {
        quad(rect.Min(), rect.Max(), uv0, uv1);
        return;
    }
    // 9-slice: the border keeps its drawn size (shrunk evenly if the rect is too small).
    Vec4 bd = *border;
    // Each axis shrinks on its own. Borders of 30 and 30 in a rect 40 wide are scaled by 40 / 60
    // to 20 each, leaving a middle column of no width, which quad drops.
    float sx = (bd.x + bd.z) > rect.width ? rect.width / (bd.x + bd.z) : 1.0f;
    float sy = (bd.y + bd.w) > rect.height ? rect.height / (bd.y + bd.w) : 1.0f;
    float xs[4] = {rect.x, rect.x + bd.x * sx, rect.xMax() - bd.z * sx, rect.xMax()};
    float ys[4] = {rect.y, rect.y + bd.y * sy, rect.yMax() - bd.w * sy, rect.yMax()};
    // Texture distance for one sprite pixel. The cuts in the texture use the sprite's own border,
    // while bd is the size drawn on the rect, so the two may differ in scale.
    Vec2 texel{s.uv.width / s.size.x, s.uv.height / s.size.y};
    float us[4] = {uv0.x, uv0.x + s.border.x * texel.x, uv1.x - s.border.z * texel.x, uv1.x};
    float vs[4] = {uv0.y, uv0.y + s.border.y * texel.y, uv1.y - s.border.w * texel.y, uv1.y};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) quad({xs[x], ys[y]}, {xs[x + 1], ys[y + 1]}, {us[x], vs[y]}, {us[x + 1], vs[y + 1]});
}

void FramePlanner::EmitTriangles(FramePlan& plan, std::vector<OverlayBatch>& batches, OverlayPass pass, Color c,
                                 const Mat4& toWorld, const PixelRect* clip) {
    int first = int(plan.overlay.size());
    // Zeroed, so mode stays 0 for sprites and no outline is set.
    OverlayVertex v{};
    Bytes(c, v.color);
    for (const Vtx2& t : tris_) {
        // Sprites are flat in their local xy plane; the matrix gives them their place and depth.
        Vec3 p = toWorld.MultiplyPoint3x4({t.p.x, t.p.y, 0});
        v.x = p.x;
        v.y = p.y;
        v.z = p.z;
        v.u = t.uv.x;
        v.v = t.uv.y;
        plan.overlay.push_back(v);
    }
    AddBatch(batches, pass, false, first, int(tris_.size()), clip);
}

void FramePlanner::EmitGlyphs(FramePlan& plan, std::vector<OverlayBatch>& batches, OverlayPass pass,
                              const std::vector<GlyphQuad>& glyphs, Color c, Color outline, float outlineTexels,
                              Vec3 origin, Vec3 right, Vec3 up, float scale, const PixelRect* clip) {
    int first = int(plan.overlay.size());
    OverlayVertex v{};
    Bytes(c, v.color);
    Bytes(outline, v.outline);
    v.mode = 1;
    v.outlineTexels = outlineTexels;
    for (const GlyphQuad& g : glyphs) {
        // Font atlas rows run down: the glyph's top edge is at uv.y.
        float u0 = g.uv.x, u1 = g.uv.xMax(), vTop = g.uv.y, vBottom = g.uv.yMax();
        auto put = [&](float x, float y, float u, float tv) {
            // Layout pixels are measured along the two given axes: the camera's for labels, so
            // they face it, and plain x and y for UI texts.
            Vec3 p = origin + right * (x * scale) + up * (y * scale);
            v.x = p.x;
            v.y = p.y;
            v.z = p.z;
            v.u = u;
            v.v = tv;
            plan.overlay.push_back(v);
        };
        float x0 = g.rect.x, x1 = g.rect.xMax(), y0 = g.rect.y, y1 = g.rect.yMax();
        put(x0, y0, u0, vBottom);
        put(x1, y0, u1, vBottom);
        put(x1, y1, u1, vTop);
        put(x0, y0, u0, vBottom);
        put(x1, y1, u1, vTop);
        put(x0, y1, u0, vTop);
    }
    // The glyph loop writes six vertices each, so the count is taken from how far the array grew.
    AddBatch(batches, pass, true, first, int(plan.overlay.size()) - first, clip);
}

void FramePlanner::PlanWorldSprites(const RenderFrame& frame, FramePlan& plan) {
    for (const WorldSpriteDraw& w : frame.sprites) {
        if (!Finite(w.world) || !std::isfinite(w.size.x) || !std::isfinite(w.size.y)) {
            ReportOnce("sprite-world", "render: a world sprite has a non-finite pose or size; skipped");
            continue;
        }
        if (w.size.x <= 0 || w.size.y <= 0) continue;
        const SpriteInfo* s = Sprite(w.sprite);
        if (!s) continue;
        // Centred on the origin of the sprite's matrix, so it turns and scales about its middle.
        Rect rect{-w.size.x * 0.5f, -w.size.y * 0.5f, w.size.x, w.size.y};
        Vec4 border;
        float ppu = w.pixelsPerUnit > 0 ? w.pixelsPerUnit : 100.0f;
        // Turns the border from sprite pixels into local units: 20 pixels at 100 pixels per unit
        // are 0.2.
        if (w.sliced) border = {s->border.x / ppu, s->border.y / ppu, s->border.z / ppu, s->border.w / ppu};
        SpriteTriangles(*s, rect, w.sliced ? &border : nullptr, FillMethod::None, 1, FillOrigin::Left, true);
        EmitTriangles(plan, plan.worldBatches, OverlayPass::World, w.color, w.world);
        ++stats_.worldSprites;
    }
}

void FramePlanner::PlanLines(const RenderFrame& frame, FramePlan& plan) {
    const SpriteInfo* white = sprites_->Find("white");
    // Every line vertex samples the middle of the white sprite, which leaves just the vertex
    // colour. That way lines need no texture of their own and can share a batch with plain
    // particles.
    Vec2 uv = white ? white->uv.Center() : Vec2{};
    for (const LineDraw& line : frame.lines) {
        const auto& pts = line.points;
        if (pts.size() < 2) continue;
        if (!std::all_of(pts.begin(), pts.end(), [](Vec3 p) { return Finite(p); })) {
            ReportOnce("line-points", "render: a line has a non-finite point; skipped");
            continue;
        }
        int first = int(plan.overlay.size());
        float total = 0;
        // The full length is needed before the main loop, as width and colour there depend on the
        // share of it already covered.
        for (size_t i = 1; i < pts.size(); ++i) total += Vec3::Distance(pts[i - 1], pts[i]);
        std::vector<Vec3>& left = lineLeft_;
        std::vector<Vec3>& rightSide = lineRight_;
        std::vector<Color>& colours = lineColours_;
        left.resize(pts.size());
        rightSide.resize(pts.size());
        colours.resize(pts.size());
        float run = 0;
        Vec3 lastSide = cameraRight_;
        for (size_t i = 0; i < pts.size(); ++i) {
            if (i > 0) run += Vec3::Distance(pts[i - 1], pts[i]);
            // Runs by distance, not by point number: with segments of 1 and 3 metres the middle
            // point has t = 0.25. When all points coincide, the point number is used to avoid
            // dividing by zero.
            float t = total > 0 ? run / total : float(i) / float(pts.size() - 1);
            // Taken from the previous point to the next, so a bend shares its turn between both
            // segments. The end points use the one segment they have.
            Vec3 tangent = (pts[std::min(i + 1, pts.size() - 1)] - pts[i > 0 ? i - 1 : 0]).Normalized();
            Vec3 toCamera = (plan.cameraPosition - pts[i]).Normalized();
            // At right angles to both the line and the direction to the camera, which turns the
            // ribbon's flat side towards the viewer.
            Vec3 side = Vec3::Cross(tangent, toCamera);
            // The product vanishes where the line points straight at the camera. The previous side
            // then carries on, or the camera's right axis at the first point.
            side = side.SqrMagnitude() > 1e-8f ? side.Normalized() : lastSide;
            lastSide = side;
            float width = std::max(0.0f, Mathf::Lerp(line.startWidth, line.endWidth, t));
            left[i] = pts[i] - side * (width * 0.5f);
            rightSide[i] = pts[i] + side * (width * 0.5f);
            colours[i] = Color::Lerp(line.startColor, line.endColor, t);
        }
        OverlayVertex v{};
        v.u = uv.x;
        v.v = uv.y;
        auto put = [&](Vec3 p, Color c) {
            v.x = p.x;
            v.y = p.y;
            v.z = p.z;
            Bytes(c, v.color);
            plan.overlay.push_back(v);
        };
        // Neighbouring segments reuse the same left and right points, so the ribbon has no gaps at
        // its joints.
        for (size_t i = 0; i + 1 < pts.size(); ++i) {
            put(left[i], colours[i]);
            put(rightSide[i], colours[i]);
            put(rightSide[i + 1], colours[i + 1]);
            put(left[i], colours[i]);
            put(rightSide[i + 1], colours[i + 1]);
            put(left[i + 1], colours[i + 1]);
        }
        AddBatch(plan.effectBatches, OverlayPass::World, false, first, int(plan.overlay.size()) - first);
        ++stats_.lines;
    }
}

void FramePlanner::PlanParticles(const RenderFrame& frame, FramePlan& plan) {
    // Plain particles first, then additive ones, so each kind costs one call at most.
    for (int additive = 0; additive < 2; ++additive) {
        for (const ParticleSystemDraw& system : frame.particles) {
            if (system.additive != bool(additive) || system.particles.empty()) continue;
            const SpriteInfo* s = Sprite(system.sprite);
            if (!s) continue;
            const Vec2 uv0 = s->uv.Min(), uv1 = s->uv.Max();
            int first = int(plan.overlay.size());
            OverlayVertex v{};
            for (const Particle& p : system.particles) {
                if (!Finite(p.position) || !std::isfinite(p.size) || !std::isfinite(p.rotation)) {
                    ReportOnce("particle", "render: a particle has a non-finite value; skipped");
                    continue;
                }
                if (p.size <= 0) continue;
                float a = p.rotation * Mathf::Deg2Rad, h = p.size * 0.5f;
                // The camera axes turned by the particle's rotation and scaled to half its size.
                // At 90 degrees r points along the camera's up and u along its left, a
                // counter-clockwise turn on screen.
                Vec3 r = (cameraRight_ * std::cos(a) + cameraUp_ * std::sin(a)) * h;
                Vec3 u = (cameraUp_ * std::cos(a) - cameraRight_ * std::sin(a)) * h;
                Bytes(p.color, v.color);
                auto put = [&](Vec3 q, float tu, float tv) {
                    v.x = q.x;
                    v.y = q.y;
                    v.z = q.z;
                    v.u = tu;
                    v.v = tv;
                    plan.overlay.push_back(v);
                };
                Vec3 c = p.position;
                put(c - r - u, uv0.x, uv0.y);
                put(c + r - u, uv1.x, uv0.y);
                put(c + r + u, uv1.x, uv1.y);
                put(c - r - u, uv0.x, uv0.y);
                put(c + r + u, uv1.x, uv1.y);
                put(c - r + u, uv0.x, uv1.y);
                ++stats_.particles;
            }
            // Systems with different sprites can still merge here, since they all take their
            // texture from the one sprite atlas.
            AddBatch(plan.effectBatches, additive ? OverlayPass::WorldAdditive : OverlayPass::World, false, first,
                     int(plan.overlay.size()) - first);
        }
    }
}

void FramePlanner::PlanLabels(const RenderFrame& frame, FramePlan& plan) {
    // Depth-tested labels first, then those over the scene. Separate rounds keep each kind
    // together, so it is not split into many batches.
    for (int onTop = 0; onTop < 2; ++onTop) {
        for (size_t index = 0; index < frame.labels.size(); ++index) {
            const WorldTextDraw& label = frame.labels[index];
            if (label.onTop != bool(onTop) || label.text.empty()) continue;
            if (!Finite(label.position) || !(label.size > 0) || !std::isfinite(label.size)) {
                ReportOnce("label", "render: a world text label needs a finite position and a size > 0; skipped");
                continue;
            }
            // A box of no size with centred alignment puts the middle of the text at the origin.
            // The layout is made at BakeSize and label.size enters only as a scale, so resizing a
            // label keeps its cached layout.
            const std::vector<GlyphQuad>& glyphs =
                LaidOut(LabelKey(label.label, 1, index), label.text, FontAtlas::BakeSize, 0, 0, TextAlignX::Center,
                        TextAlignY::Middle, false);
            float outline = label.outline ? float(FontAtlas::GlyphMargin) : 0.0f;
            // The scale is the world size of one layout pixel: a label of size 0.24 gets 0.24 / 48
            // = 0.005.
            EmitGlyphs(plan, plan.effectBatches, onTop ? OverlayPass::WorldOnTop : OverlayPass::World, glyphs,
                       label.color, label.outlineColor, outline, label.position, cameraRight_, cameraUp_,
                       label.size / FontAtlas::BakeSize);
            ++stats_.labels;
        }
    }
}

void FramePlanner::PlanUi(const RenderFrame& frame, FramePlan& plan) {
    // Holds the clip of the entry in hand and is overwritten by later ones; AddBatch copies it
    // into the batch.
    PixelRect scratch;
    const PixelRect* clip = nullptr;
    // Entries keep the frame's order, since later ones cover earlier ones. Images and texts that
    // alternate therefore cost a batch at each change.
    for (size_t i = 0; i < frame.ui.size(); ++i) {
        const UiDraw& item = frame.ui[i];
        if (const UiQuad* q = std::get_if<UiQuad>(&item)) {
            if (UiClip(q->clip, plan, scratch, clip)) PlanUiQuad(*q, clip, plan);
        } else if (const UiText* t = std::get_if<UiText>(&item)) {
            if (UiClip(t->clip, plan, scratch, clip)) PlanUiText(*t, i, clip, plan);
        }
    }
}

bool FramePlanner::UiClip(const std::optional<Rect>& clip, const FramePlan& plan, PixelRect& scratch,
                          const PixelRect*& out) {
    // There are three outcomes: false skips the entry, true with null draws it unclipped, and true
    // with a rect draws it clipped.
    out = nullptr;
    if (!clip) return true;
    if (!Finite(*clip)) {
        ReportOnce("ui-clip", "render: a UI entry has a non-finite clip rect; skipped");
        return false;
    }
    // The pixels whose centres lie inside, as the rasteriser decides coverage; clamped in
    // floats first so a huge rect cannot overflow the conversion.
    auto edge = [](float v, int limit) {
        // Pixel k has its centre at k + 0.5, so this gives the first pixel whose centre is at or
        // past v: 10.4 gives 10 and 10.6 gives 11. Used for the far edge as well, it gives the
        // first pixel left out, so touching clips neither overlap nor leave a gap.
        return int(std::ceil(std::clamp(v, 0.0f, float(limit)) - 0.5f));
    };
    const int x0 = edge(clip->x, plan.width), x1 = edge(clip->xMax(), plan.width);
    const int y0 = edge(clip->y, plan.height), y1 = edge(clip->yMax(), plan.height);
    if (x1 <= x0 || y1 <= y0) return false;  // no pixel left: nothing to draw
    // A clip over the whole viewport cuts nothing; without it the entry batches with its
    // unclipped neighbours.
    if (x0 == 0 && y0 == 0 && x1 == plan.width && y1 == plan.height) return true;
    scratch = {x0, y0, x1 - x0, y1 - y0};
    out = &scratch;
    return true;
}

void FramePlanner::PlanUiQuad(const UiQuad& q, const PixelRect* clip, FramePlan& plan) {
    if (!Finite(q.rect) || !std::isfinite(q.rotation)) {
        ReportOnce("ui-quad", "render: a UI image has a non-finite rect or rotation; skipped");
        return;
    }
    if (q.rect.width <= 0 || q.rect.height <= 0 || q.color.a <= 0) return;
    // A sprite index saves the lookup by name; the name is used when the index is negative or
    // yields nothing.
    const SpriteInfo* s = q.spriteIndex >= 0 ? sprites_->At(q.spriteIndex) : nullptr;
    if (!s) s = Sprite(q.sprite);
    if (!s) return;
    // Scales only the border as drawn; the texture is still cut at the sprite's own border.
    float scale = q.borderScale > 0 && std::isfinite(q.borderScale) ? q.borderScale : 1.0f;
    Vec4 border{s->border.x * scale, s->border.y * scale, s->border.z * scale, s->border.w * scale};
    SpriteTriangles(*s, q.rect, q.sliced ? &border : nullptr, q.fill, q.fillAmount, q.fillOrigin, q.fillClockwise);
    Mat4 place;
    if (q.rotation != 0) {
        // Counter-clockwise on screen (x right, y up) about the rect's centre.
        float a = q.rotation * Mathf::Deg2Rad, cs = std::cos(a), sn = std::sin(a);
        Vec2 o = q.rect.Center();
        place.At(0, 0) = cs;
        place.At(0, 1) = -sn;
        place.At(1, 0) = sn;
        place.At(1, 1) = cs;
        // Moves the rotated centre back to where it was. A turn of 90 degrees about (10, 20) sends
        // it to (-20, 10), so the offset is (30, 10).
        place.At(0, 3) = o.x - (cs * o.x - sn * o.y);
        place.At(1, 3) = o.y - (sn * o.x + cs * o.y);
    }
    EmitTriangles(plan, plan.uiBatches, OverlayPass::Ui, q.color, place, clip);
    ++stats_.uiQuads;
}

void FramePlanner::PlanUiText(const UiText& t, size_t index, const PixelRect* clip, FramePlan& plan) {
    if (t.text.empty()) return;
    if (!Finite(t.rect) || !(t.fontSize > 0) || !std::isfinite(t.fontSize)) {
        ReportOnce("ui-text", "render: a UI text needs a finite rect and a font size > 0; skipped");
        return;
    }
    // Laid out in a box of the rect's size at the origin, then moved to where the rect is:
    // a label that only moves keeps its layout.
    const std::vector<GlyphQuad>& glyphs =
        LaidOut(LabelKey(t.label, 0, index), t.text, t.fontSize, t.rect.width, t.rect.height, t.alignX, t.alignY, t.wrap);
    float outline = 0;
    // Converts screen pixels to atlas texels: a 2 pixel outline at font size 24 is 2 * 48 / 24 * 2
    // = 8, cut to 7 because the glyph quads have no more room around the letter.
    if (t.outline && t.outlineWidth > 0)
        outline = std::min(t.outlineWidth * FontAtlas::BakeSize / t.fontSize * FontAtlas::Oversample,
                           float(FontAtlas::GlyphMargin));
    EmitGlyphs(plan, plan.uiBatches, OverlayPass::Ui, glyphs, t.color, t.outlineColor, outline,
               {t.rect.x, t.rect.y, 0}, Vec3::Right(), Vec3::Up(), 1.0f, clip);
    ++stats_.uiTexts;
}

uint64_t FramePlanner::LabelKey(uint64_t label, int kind, size_t index) {
    // Without a label of its own a text is known by its place in the frame's list, which
    // a steady screen keeps; the top bit keeps those apart from real labels.
    if (label) return label;
    // Bit 62 parts world labels (kind 1) from UI texts (kind 0), whose list places would otherwise
    // collide. Texts that carry the same label of their own share one entry and would replace each
    // other's layout.
    return (uint64_t(1) << 63) | (uint64_t(kind) << 62) | uint64_t(index);
}

const std::vector<GlyphQuad>& FramePlanner::LaidOut(uint64_t key, const std::string& text, float size, float width,
                                                    float height, TextAlignX alignX, TextAlignY alignY, bool wrap) {
    // A key seen for the first time creates an entry with valid unset. The use is stamped on hits
    // as well, or steady texts would be forgotten.
    CachedText& c = texts_[key];
    c.lastUsed = builds_;
    // Everything that shapes the layout is compared exactly. Colour, outline and position are left
    // out because EmitGlyphs applies them afterwards.
    if (c.valid && c.text == text && c.size == size && c.width == width && c.height == height &&
        c.alignX == alignX && c.alignY == alignY && c.wrap == wrap)
        return c.glyphs;
    c.valid = true;
    c.text = text;
    c.size = size;
    c.width = width;
    c.height = height;
    c.alignX = alignX;
    c.alignY = alignY;
    c.wrap = wrap;
    // Layout appends, so the glyphs of the old text have to go first.
    c.glyphs.clear();
    font_->Layout(text, size, Rect{0, 0, width, height}, alignX, alignY, wrap, c.glyphs);
    ++stats_.textLayouts;
    return c.glyphs;
}

void FramePlanner::ForgetUnusedTexts() {
    // Labels that went away (a destroyed object, a list that got shorter) are dropped after
    // a while, so the cache holds what is on screen.
    constexpr uint64_t kKeepBuilds = 300;
    // An entry passes at age 300 and is checked again 256 builds later, so an unused text goes 301
    // to 556 builds after its last use. erase returns the following entry, which keeps the walk
    // valid.
    for (auto it = texts_.begin(); it != texts_.end();)
        it = builds_ - it->second.lastUsed > kKeepBuilds ? texts_.erase(it) : std::next(it);
}
