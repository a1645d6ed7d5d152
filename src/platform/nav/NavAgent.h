#pragma once
// The game's navigation agent: walks its object over the navigation mesh to a destination,
// around obstacles and other agents. While enabled on an active object it is an agent of
// the navigation server; disabled or destroyed it leaves it. See the notes at the end for
// who owns the object's pose.
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/nav/NavServer.h"

class NavAgent : public Component {
    COFFEE_COMPONENT(NavAgent, Component)

    float speed = 3.5f;             ///< metres per second, >= 0: top speed
    float acceleration = 8.0f;      ///< metres per second squared, > 0
    float angularSpeed = 120.0f;    ///< degrees per second, >= 0: how fast the object turns
    float stoppingDistance = 0.0f;  ///< metres, >= 0: the agent stops this close to its destination
    float radius = 0.4f;            ///< metres, > 0: its body, for keeping clear of other agents
    float height = 2.0f;            ///< metres, > 0
    bool updateRotation = true;     ///< off: the agent never turns its object

    /// Heads for `target`. A target off the mesh leads to the nearest walkable point, one
    /// that cannot be reached to the nearest point the agent can reach. The path is pending
    /// until the next navigation update. False (with one error line) when the agent is
    /// disabled or off the mesh.
    bool SetDestination(Vec3 target);
    /// Where the agent is heading (on the floor, at the end of its path once planned); its
    /// own position without a path.
    Vec3 destination() const;
    bool pathPending() const;
    bool hasPath() const;
    /// Whether the last destination can be reached: Complete, Partial (the path ends as
    /// close as it gets), Invalid (no path at all), or None without a destination.
    NavPathStatus pathStatus() const;
    /// Forgets the destination; the agent halts where it is.
    void ResetPath();
    /// Metres along the path to its end; the straight distance while the path is pending;
    /// 0 without a path.
    float remainingDistance() const;
    /// A stopped agent halts at once and keeps its path; unstopping walks on. The switch
    /// is kept while the agent is disabled.
    bool isStopped() const;
    void SetStopped(bool stopped);
    /// Metres per second; zero once arrived, stopped, idle or disabled.
    Vec3 velocity() const;
    /// Moves the agent and its object at once to the walkable point nearest to `position`
    /// (within NavServer::kPlacementRange), dropping its path. False, with nothing moved,
    /// when no walkable point is that close or the agent is disabled.
    bool Warp(Vec3 position);
    bool isOnNavMesh() const;

    /// The server's handle while enabled (tests and diagnostics).
    NavAgentId ServerId() const { return id_; }

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class NavigationService;
    NavAgentParams Params() const;
    void Join();
    void Leave();
    // Before the server moves the agents: new field values, and code moves of the object.
    void PushToServer();
    // After it: the pose the server worked out goes to the object.
    void PullFromServer(float dt);
    // A new mesh: back on it if the object is within reach, and where the object is.
    void AfterBake();
    // The object was moved to `position` by something other than the agent.
    void Follow(Vec3 position);
    // Becomes an agent of the server at `position` if the mesh reaches it.
    bool TryJoinServer(Vec3 position, bool report);
    void Turn(float dt);
    void WritePosition();
    Vec3 FloorPosition() const;
    bool Walking() const;

    NavAgentId id_;          ///< null while disabled, before a bake reaches it, or out of reach of the mesh
    bool joined_ = false;    ///< enabled on an active object
    NavAgentParams pushed_;  ///< the parameters the server holds
    Vec3 written_;           ///< the object's position as the agent last left it
    Vec3 requested_;         ///< the destination last asked for
    bool stopped_ = false;
};

// Who owns the pose.
//
// While the agent is on the mesh, it owns its object's position: every navigation update
// writes the agent's place to the Transform. The mesh lies up to a cell above the floor, so
// the height written is the floor's: the top face of the walkable box under the agent
// (NavFloor), which keeps characters on platforms from floating.
//
// Code may still move the object. Before each navigation update, and before every call
// that changes the agent, the agent compares the object's position with the one it left
// there; a difference is a move by code and is honoured as a Warp to the new place. Unlike
// Warp, such a move keeps a walk in progress: the agent plans the way to its destination
// again from there. When nothing walkable is within NavServer::kPlacementRange of the new
// place, the agent leaves the mesh (one error line) and the object stays where code put it.
//
// Off the mesh (no mesh yet, or moved away from it) the agent does not touch its object.
// It goes back on the mesh when a bake gives it one under the object, or when the object is
// moved to within reach of the mesh.
//
// Disabled, the agent leaves the server and drops its path; the object stays where it
// was. Enabled again it joins at the object's position, without a path.
//
// Moving a parent moves the agent's world position too, and counts as a move by code.
// With updateRotation on, the object turns about the vertical toward its velocity at
// angularSpeed; rotation set by code is kept and turned from.
