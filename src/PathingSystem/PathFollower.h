#pragma once
// Drives a car along the road of PathManager at a constant speed: every frame it puts the car
// where its current piece says, turns it smoothly toward the direction of travel, moves on to
// the next piece when it has driven this one's length (the surplus carries over), and raises
// OnPathFinish when it runs off the last one. Starting and stopping are instant.
//
//   {"type": "PathFollower", "MoveSpeed": 6, "RotationLerpSpeed": 6}
//
// Its owner stops, resets and disables it in its OnPathFinish handler (a car goes back to its
// pool there).
#include "PathingSystem/Path.h"
#include "platform/core/Event.h"

namespace PathingSystem {

class PathFollower : public Behaviour {
    COFFEE_COMPONENT(PathFollower, Behaviour)

    float MoveSpeed = 0;          ///< distance units per second while moving, >= 0
    float RotationLerpSpeed = 0;  ///< per second: the share of the way to DesiredRot turned each second, >= 0
    Event<> OnPathFinish;         ///< the car ran off the end of the last piece
    float CurrentMoveSpeed = 0;   ///< MoveSpeed while moving, 0 while stopped
    Quat DesiredRot;              ///< the facing the car turns toward
    int32_t CurrentPathIndex = 0; ///< index of the current piece in the road
    Ref<Path> CurrentPath;        ///< the current piece; empty after the last one
    float TraveledDistance = 0;   ///< distance driven along the current piece
    Vec3 PrePos;                  ///< where the car was at the last facing update

    bool IsMoving() const { return CurrentMoveSpeed > 0; }
    void Move(bool move);
    void FinishedPath();
    /// Back to the start of the road; the next enabling picks piece 0 again.
    void ResetData();

    void OnEnable() override;
    void Update() override;
};

}  // namespace PathingSystem
