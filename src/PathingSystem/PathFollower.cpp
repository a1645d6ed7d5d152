/*
 * Turns elapsed time into driven distance, asks the current piece for the point there, and eases
 * the car's rotation toward the way it last moved. Pieces come by index from
 * PathManager::Instance, looked up in OnEnable and again at each piece's end. A follower enabled
 * while no road is set stays idle until it is enabled again.
 */
#include "PathingSystem/PathFollower.h"

#include "PathingSystem/PathManager.h"
#include "platform/core/Time.h"
#include "platform/data/Reflection.h"

namespace PathingSystem {

REGISTER_COMPONENT(PathFollower)
void PathFollower::Reflect(TypeBuilder<PathFollower>& t) {
    t.Field("MoveSpeed", &PathFollower::MoveSpeed).Field("RotationLerpSpeed", &PathFollower::RotationLerpSpeed);
    t.Method("FinishedPath", &PathFollower::FinishedPath).Method("ResetData", &PathFollower::ResetData);
    t.Validate([](PathFollower& f, ReadContext& ctx) {
        const std::string who = "'" + f.Name() + "' (PathFollower): ";
        if (f.MoveSpeed < 0) ctx.Problem(who + "MoveSpeed must be 0 or more, is " + Value(f.MoveSpeed).ToJson());
        if (f.RotationLerpSpeed < 0)
            ctx.Problem(who + "RotationLerpSpeed must be 0 or more, is " + Value(f.RotationLerpSpeed).ToJson());
    });
}

namespace {
Path* PieceAt(int index) {
    PathManager* road = PathManager::Instance.Get();
    return road ? road->GetPath(index) : nullptr;
}
}  // namespace

void PathFollower::OnEnable() {
    CurrentPath = PieceAt(CurrentPathIndex);
    // One unit behind the car: if the first point is where it already stands, the difference is
    // its own forward axis and the facing holds.
    PrePos = transform()->Position() - transform()->Forward();
    DesiredRot = transform()->Rotation();
}

void PathFollower::Move(bool move) { CurrentMoveSpeed = move ? MoveSpeed : 0.0f; }

void PathFollower::FinishedPath() { OnPathFinish.Raise(); }

void PathFollower::ResetData() {
    // With no piece, Update returns at once until OnEnable looks up index 0. CurrentMoveSpeed is
    // not touched here; Move sets it.
    CurrentPath = nullptr;
    PrePos = transform()->Position() - transform()->Forward();
    DesiredRot = transform()->Rotation();
    TraveledDistance = 0;
    CurrentPathIndex = 0;
}

void PathFollower::Update() {
    Path* path = CurrentPath.Get();
    // Off the end of the road: the owner was told and disables us; nothing to follow meanwhile.
    if (!path) return;
    const float dt = Time::DeltaTime();
    TraveledDistance += dt * CurrentMoveSpeed;
    // At most one piece is left per frame. At length 10, a distance of 9.9 plus a step of 0.3
    // carries 0.2 into the next piece.
    if (TraveledDistance >= path->PathLength) {
        TraveledDistance -= path->PathLength;
        ++CurrentPathIndex;
        path = PieceAt(CurrentPathIndex);
        CurrentPath = path;
        if (!path) {
            OnPathFinish.Raise();
            return;
        }
    }
    const Vec3 at = path->GetPoint(TraveledDistance);
    transform()->SetPosition(at);
    const Vec3 d = at - PrePos;
    // A stopped car has no direction of travel, so it keeps the last DesiredRot and goes on
    // turning toward it.
    if (d.SqrMagnitude() > 0) {
        const Vec3 dir = d.Normalized();
        if (dir.SqrMagnitude() > 0) DesiredRot = Quat::LookRotation(dir, Vec3::Up());
        PrePos = at;
    }
    // The share applies to the turn still left: speed 6 and a 0.02 s frame give 0.12 of it, so the
    // turn slows as it closes.
    transform()->SetRotation(Quat::Lerp(transform()->Rotation(), DesiredRot, RotationLerpSpeed * dt));
}

}  // namespace PathingSystem
