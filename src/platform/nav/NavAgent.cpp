/*
 * Keeps an object's Transform and its agent on the navigation server in step. Join registers with
 * the NavigationService and adds a server agent if the mesh is within reach; Leave undoes both.
 * PushToServer carries changed fields and moves by code to the server, and PullFromServer brings
 * position and heading back. Between the two, written_ holds the position last taken note of,
 * which is how a move by code is recognised. joined_ and id_ are separate states: an enabled agent
 * that is off the mesh is joined but has a null id.
 */
#include "platform/nav/NavAgent.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Transform.h"
#include "platform/data/Reflection.h"
#include "platform/nav/NavigationService.h"

REGISTER_COMPONENT(NavAgent)

void NavAgent::Reflect(TypeBuilder<NavAgent>& t) {
    t.Field("speed", &NavAgent::speed)
        .Field("acceleration", &NavAgent::acceleration)
        .Field("angularSpeed", &NavAgent::angularSpeed)
        .Field("stoppingDistance", &NavAgent::stoppingDistance)
        .Field("radius", &NavAgent::radius)
        .Field("height", &NavAgent::height)
        .Field("updateRotation", &NavAgent::updateRotation);
    t.Method("ResetPath", &NavAgent::ResetPath).Method("SetStopped", &NavAgent::SetStopped);
}

namespace {

constexpr float kMoved = 1e-4f;        ///< metres: less is rounding, not a move by code
constexpr float kRebakeSlack = 0.01f;  ///< metres a new mesh may shift an agent's floor point

// Null when there is no navigation service, which the plain queries below answer with a default
// value.
NavServer* Server() {
    NavigationService* nav = NavigationService::Current();
    return nav ? &nav->Server() : nullptr;
}

std::string Where(Vec3 p) {
    char text[96];
    std::snprintf(text, sizeof text, "(%g, %g, %g)", double(p.x), double(p.y), double(p.z));
    return text;
}

std::string Reach() {
    char text[32];
    std::snprintf(text, sizeof text, "%g m", double(NavServer::kPlacementRange));
    return text;
}

// Compares exactly, since both sides are copies of the same fields: even a tiny edit counts as a
// change, and an untouched field never does.
bool SameParams(const NavAgentParams& a, const NavAgentParams& b) {
    return a.radius == b.radius && a.height == b.height && a.speed == b.speed &&
           a.acceleration == b.acceleration && a.angularSpeed == b.angularSpeed &&
           a.stoppingDistance == b.stoppingDistance && a.areaMask == b.areaMask;
}

}  // namespace

// areaMask has no field on this component, so it keeps the default of NavAgentParams.
NavAgentParams NavAgent::Params() const {
    NavAgentParams p;
    p.radius = radius;
    p.height = height;
    p.speed = speed;
    p.acceleration = acceleration;
    p.angularSpeed = angularSpeed;
    p.stoppingDistance = stoppingDistance;
    return p;
}

// ---- joining and leaving ----------------------------------------------------------------

void NavAgent::OnEnable() { Join(); }
void NavAgent::OnDisable() { Leave(); }
// Does nothing if OnDisable has already run, because Leave returns at once when not joined.
void NavAgent::OnDestroy() { Leave(); }

void NavAgent::Join() {
    if (joined_) return;
    NavigationService::Get().Join(this);
    // Set whether or not the mesh is within reach, so that a later bake or move can still add the
    // server agent.
    joined_ = true;
    written_ = transform()->Position();
    TryJoinServer(written_, true);
}

void NavAgent::Leave() {
    if (!joined_) return;
    joined_ = false;
    NavigationService* nav = NavigationService::Current();
    // The service may be gone before the agent; then there is nothing left to be taken out of.
    if (!nav) return;
    if (!id_.IsNull()) nav->Server().RemoveAgent(id_);
    id_ = {};
    nav->Leave(this);
}

// Before a bake (a scene being loaded) the agent waits without a server agent; AfterBake
// puts it on. Only agents the mesh reaches are added, so the server never holds one it
// cannot place and every complaint names the object.
bool NavAgent::TryJoinServer(Vec3 position, bool report) {
    // `report` is set by Join, AfterBake and Warp. PushToServer leaves it off, or an object moving
    // about out of reach would log an error on every push.
    NavigationService& nav = NavigationService::Get();
    NavServer& server = nav.Server();
    // Silent even with `report`: waiting for the first bake is normal.
    if (!server.HasMesh()) return false;
    if (!server.SamplePosition(position, NavServer::kPlacementRange)) {
        if (report)
            Log::Error("nav: '" + gameObject()->Path() + "' stands at " + Where(position) +
                       ", more than " + Reach() + " from the navigation mesh; its NavAgent stays off the mesh until the "
                       "object is moved onto it");
        return false;
    }
    // Remembered so that PushToServer sends parameters only when they differ from these.
    pushed_ = Params();
    id_ = server.AddAgent(position, pushed_);
    if (id_.IsNull()) return false;
    // The switch may have been set while there was no server agent, so a new one has to be told.
    if (stopped_) server.SetStopped(id_, true);
    return true;
}

// Handles three cases: no server agent yet, one the new mesh could not place, and one still on the
// mesh that may have shifted.
void NavAgent::AfterBake() {
    if (!joined_) return;
    NavServer& server = *Server();
    const Vec3 position = transform()->Position();
    if (id_.IsNull()) {
        written_ = position;
        TryJoinServer(position, true);
        return;
    }
    if (!server.IsOnNavMesh(id_)) {
        // The server could not put it back where it was (and said so); where the object
        // is now may still do.
        server.RemoveAgent(id_);
        id_ = {};
        written_ = position;
        TryJoinServer(position, false);
        return;
    }
    // Compares squared lengths. A shift of 0.005 m (0.000025 against 0.0001) is left alone; one of
    // 0.02 m (0.0004) places the agent anew at the object's position.
    if ((FloorPosition() - position).SqrMagnitude() > kRebakeSlack * kRebakeSlack) Follow(position);
}

// ---- keeping the server and the object in step -----------------------------------------

void NavAgent::PushToServer() {
    if (!joined_) return;
    const Vec3 position = transform()->Position();
    // More than a tenth of a millimetre from where the object was last seen counts as a move by
    // code.
    const bool moved = (position - written_).SqrMagnitude() > kMoved * kMoved;
    if (id_.IsNull()) {
        // Out of reach: comes back when code moves the object within reach again.
        if (moved) {
            // Noted even if joining fails, so an object resting out of reach costs one mesh query,
            // not one per push.
            written_ = position;
            TryJoinServer(position, false);
        }
        return;
    }
    const NavAgentParams params = Params();
    if (!SameParams(params, pushed_)) {
        Server()->SetAgentParams(id_, params);
        pushed_ = params;
    }
    if (moved) Follow(position);
}

void NavAgent::Follow(Vec3 position) {
    NavServer& server = *Server();
    written_ = position;
    if (server.SamplePosition(position, NavServer::kPlacementRange)) {
        // Read before the Warp, which drops the path that Walking looks at.
        const bool walking = Walking();
        server.Warp(id_, position);
        // Uses the point the caller asked for, not the end of the old path, which may have stopped
        // short of it.
        if (walking) server.SetDestination(id_, requested_);
        WritePosition();
    } else if (server.HasMesh()) {
        Log::Error("nav: '" + gameObject()->Path() + "' was moved to " + Where(position) +
                   ", more than " + Reach() + " from the navigation mesh; its NavAgent is off the mesh until the object "
                   "is moved back");
        // joined_ stays true, so PushToServer or AfterBake can add the agent again later, but its
        // walk is not resumed.
        server.RemoveAgent(id_);
        id_ = {};
    }
    // Without a mesh the move is taken up by the next bake (AfterBake).
}

void NavAgent::PullFromServer(float dt) {
    NavServer* server = Server();
    if (!joined_ || id_.IsNull() || !server || !server->IsOnNavMesh(id_)) {
        // The object is left alone, but its place is noted, so only moves made after this count in
        // the next push.
        written_ = transform()->Position();
        return;
    }
    WritePosition();
    if (updateRotation) Turn(dt);
}

// Needs a running service and a server agent; callers reach it only with a non-null id_.
Vec3 NavAgent::FloorPosition() const {
    NavigationService* nav = NavigationService::Current();
    return nav->Floor().Snap(nav->Server().Position(id_));
}

void NavAgent::WritePosition() {
    Transform* t = transform();
    const Vec3 p = FloorPosition();
    // An agent at rest does not touch its Transform.
    if (t->Position() != p) t->SetPosition(p);
    // Read back instead of taken from p, so rounding inside the Transform cannot pass for a move
    // by code on the next push.
    written_ = t->Position();
}

void NavAgent::Turn(float dt) {
    const Vec3 v = Server()->Velocity(id_);
    // Without the vertical part, walking up a slope does not tilt the object.
    const Vec3 flat{v.x, 0, v.z};
    // Below 1 mm per second (0.001 squared is 1e-6) the direction is too weak to turn to.
    if (flat.SqrMagnitude() < 1e-6f) return;
    Transform* t = transform();
    const Quat current = t->Rotation();
    // At 120 degrees per second and a dt of 1/60 s, it turns by at most 2 degrees.
    const Quat turned = Quat::RotateTowards(current, Quat::LookRotation(flat), angularSpeed * dt);
    if (!(turned == current)) t->SetRotation(turned);
}

bool NavAgent::Walking() const {
    const NavServer* server = Server();
    if (!server || !server->HasPath(id_)) return false;
    const float arrive = std::max(stoppingDistance, NavServer::kArriveTolerance);
    // A pending path counts as walking whatever its length. Otherwise the agent must be over a
    // centimetre beyond its arrival distance: if that is 2 m, 2.005 m counts as arrived and 2.5 m
    // as walking.
    return server->PathPending(id_) || server->RemainingDistance(id_) > arrive + 0.01f;
}

// ---- the agent's calls ------------------------------------------------------------------

bool NavAgent::SetDestination(Vec3 target) {
    if (!joined_) {
        Log::Error("nav: SetDestination on '" + gameObject()->Path() +
                   "', whose NavAgent is disabled");
        return false;
    }
    // Comes before the mesh check, so an object that code has just moved back within reach gets
    // its server agent first, and the path starts from where the object is now.
    PushToServer();
    if (!isOnNavMesh()) {
        Log::Error("nav: SetDestination on '" + gameObject()->Path() +
                   "', whose NavAgent is not on the navigation mesh");
        return false;
    }
    // Kept for Follow, which asks for it again after a move by code.
    requested_ = target;
    return Server()->SetDestination(id_, target);
}

Vec3 NavAgent::destination() const {
    NavigationService* nav = NavigationService::Current();
    if (!nav || !joined_ || !nav->Server().HasPath(id_)) return transform()->Position();
    return nav->Floor().Snap(nav->Server().Destination(id_));
}

bool NavAgent::pathPending() const {
    const NavServer* server = Server();
    return server && server->PathPending(id_);
}

bool NavAgent::hasPath() const {
    const NavServer* server = Server();
    return server && server->HasPath(id_);
}

NavPathStatus NavAgent::pathStatus() const {
    const NavServer* server = Server();
    return server && !id_.IsNull() ? server->PathStatus(id_) : NavPathStatus::None;
}

void NavAgent::ResetPath() {
    if (!joined_) return;
    PushToServer();
    if (NavServer* server = Server()) server->ResetPath(id_);
}

float NavAgent::remainingDistance() const {
    const NavServer* server = Server();
    return server ? server->RemainingDistance(id_) : 0.0f;
}

bool NavAgent::isStopped() const { return stopped_; }

void NavAgent::SetStopped(bool stopped) {
    // Stored before the early return and before the push, since PushToServer may add a server
    // agent, and TryJoinServer then passes this value on.
    stopped_ = stopped;
    if (!joined_) return;
    PushToServer();
    if (!id_.IsNull()) Server()->SetStopped(id_, stopped);
}

Vec3 NavAgent::velocity() const {
    const NavServer* server = Server();
    return server && !id_.IsNull() ? server->Velocity(id_) : Vec3{};
}

bool NavAgent::Warp(Vec3 position) {
    if (!joined_) {
        Log::Error("nav: Warp on '" + gameObject()->Path() + "', whose NavAgent is disabled");
        return false;
    }
    // The push can add or remove the server agent, so id_ is looked at only afterwards.
    PushToServer();
    if (id_.IsNull()) {
        // TryJoinServer says nothing about a missing mesh, so the error is logged here.
        if (!Server()->HasMesh()) {
            Log::Error("nav: Warp on '" + gameObject()->Path() + "' without a navigation mesh");
            return false;
        }
        // Joining already puts the agent at `position`, so no server Warp follows.
        if (!TryJoinServer(position, true)) return false;
    } else if (!Server()->Warp(id_, position)) {
        return false;
    }
    // Also updates written_, so the next push does not take the warp for a move by code.
    WritePosition();
    return true;
}

bool NavAgent::isOnNavMesh() const {
    const NavServer* server = Server();
    // A non-null id is not enough: after a bake the server may hold an agent it could not place.
    return server && !id_.IsNull() && server->IsOnNavMesh(id_);
}
