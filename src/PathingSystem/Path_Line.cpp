/*
 * Turns a distance into a share of PathLength and blends by it between two cached offsets, added
 * to the piece's present position. The offsets are taken by Start, or earlier by a GetPoint that
 * comes before it.
 */
#include "PathingSystem/Path_Line.h"

#include "platform/core/Log.h"
#include "platform/data/Reflection.h"

namespace PathingSystem {

REGISTER_COMPONENT(Path_Line)
void Path_Line::Reflect(TypeBuilder<Path_Line>& t) {
    t.Field("LocalStart", &Path_Line::LocalStart).Field("LocalEnd", &Path_Line::LocalEnd);
    t.Validate([](Path_Line& p, ReadContext& ctx) {
        const std::string who = "'" + p.Name() + "' (Path_Line): ";
        if (!p.LocalStart) ctx.Problem(who + "needs LocalStart, the marker where the line begins");
        if (!p.LocalEnd) ctx.Problem(who + "needs LocalEnd, the marker where the line ends");
    });
}

// Taken again even if GetPoint already did, so the rotation at start is the one that counts.
void Path_Line::Start() { TakeOffsets(); }

void Path_Line::TakeOffsets() {
    const Quat turn = transform()->Rotation();
    // Only the rotation is applied, so scaling the piece does not stretch the line.
    LocalStartPos = LocalStart ? turn * LocalStart->LocalPosition() : Vec3::Zero();
    LocalEndPos = LocalEnd ? turn * LocalEnd->LocalPosition() : Vec3::Zero();
    if (!LocalStart || !LocalEnd)
        Log::Error("'" + gameObject()->Path() + "' (Path_Line): a marker is missing; the line collapses onto the piece");
    started_ = true;
}

Vec3 Path_Line::GetPoint(float distance) {
    // A car may reach a piece in the same frame the piece was made: take the offsets then.
    if (!started_) TakeOffsets();
    // Distance 3 on a length of 12 gives 0.25. A length of 0 gives the end marker instead of a
    // division by zero.
    const float f = PathLength > 0 ? Mathf::Clamp01(distance / PathLength) : 1.0f;
    return transform()->Position() + Vec3::Lerp(LocalStartPos, LocalEndPos, f);
}

}  // namespace PathingSystem
