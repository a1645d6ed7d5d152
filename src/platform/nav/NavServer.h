#pragma once
// The navigation server: bakes walkable geometry into a navigation mesh, answers
// nearest-walkable-point queries and moves agents over the mesh. It knows nothing of scene
// objects; only plain values and agent handles cross this interface, so the scene layer
// (NavMeshSurface, NavAgent) holds no library types and everything runs headless.
//
// Positions are world metres in the engine frame (y up). Points the server hands back lie
// on the mesh surface, which follows the floor to within about one cell height.
// Main thread only.
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/core/Math.h"

namespace NavArea {
inline constexpr int Walkable = 0;                ///< the area every floor gets by default
inline constexpr int Count = 16;                  ///< areas are 0..Count-1
inline constexpr uint32_t WalkableMask = 1u << Walkable;
inline constexpr uint32_t AllAreas = 0xFFFFFFFFu;
}  // namespace NavArea

/// A box of the level as the bake sees it: its top face is floor, its sides are walls.
struct NavBox {
    Mat4 world;                  ///< placement of the box's own frame (translation, rotation, scale)
    Vec3 center{0, 0, 0};        ///< metres in the box's own frame, the middle of the box
    Vec3 size{1, 1, 1};          ///< metres in the box's own frame, each >= 0 (0 makes a flat tile)
    bool walkable = true;        ///< false: an obstacle whose footprint is cut out of the floor
    int area = NavArea::Walkable;  ///< 0..NavArea::Count-1, ignored for obstacles
};

/// Raw floor triangles. A triangle is floor when its face points up within the slope limit:
/// wound clockwise seen from above (from +y, with +x right and +z up the page).
struct NavTriangles {
    std::vector<Vec3> vertices;  ///< world metres
    std::vector<int> indices;    ///< three per triangle, each 0..vertices.size()-1
    int area = NavArea::Walkable;  ///< 0..NavArea::Count-1
};

struct NavBakeSource {
    std::vector<NavBox> boxes;
    std::vector<NavTriangles> meshes;
};

/// What the mesh is baked for. Agents wider than `agentRadius` brush the walls.
struct NavBakeSettings {
    float agentRadius = 0.4f;     ///< metres, >= 0: how far the mesh keeps from walls and obstacles
    float agentHeight = 2.0f;     ///< metres, > 0: lower ceilings are not walkable
    float agentMaxClimb = 0.4f;   ///< metres, >= 0: the highest step walked up
    float agentMaxSlope = 45.0f;  ///< degrees, 0..89: steeper faces are not floor
    float cellSize = 0.3f;        ///< metres, 0.05..2: horizontal resolution
    float cellHeight = 0.2f;      ///< metres, 0.05..2: vertical resolution
    float minRegionArea = 5.76f;  ///< square metres, >= 0: smaller islands are dropped
    float mergeRegionArea = 36.0f;  ///< square metres, >= 0: smaller patches merge into neighbours
    float maxEdgeLength = 12.0f;  ///< metres, >= 0 (0: unlimited): longest mesh border edge
};

/// Identifies an agent. A handle outlives its agent harmlessly: once the agent is removed
/// every call with it is ignored (getters return their defaults), even if the slot has
/// been reused.
struct NavAgentId {
    uint32_t index = 0;       ///< slot in the server
    uint32_t generation = 0;  ///< 0 never names an agent
    bool IsNull() const { return generation == 0; }
    bool operator==(const NavAgentId&) const = default;
};

struct NavAgentParams {
    float radius = 0.4f;            ///< metres, > 0
    float height = 2.0f;            ///< metres, > 0
    float speed = 3.5f;             ///< metres per second, >= 0: top speed
    float acceleration = 8.0f;      ///< metres per second squared, > 0
    float angularSpeed = 120.0f;    ///< degrees per second, >= 0: for the caller's turning only
    float stoppingDistance = 0.0f;  ///< metres, >= 0: the agent stops this close to its target
    uint32_t areaMask = NavArea::AllAreas;  ///< bit i lets the agent walk on area i
};

enum class NavPathStatus {
    None,      ///< no destination
    Complete,  ///< the path ends at the destination
    Partial,   ///< the destination cannot be reached; the path ends as close as it gets
    Invalid,   ///< no path could be found at all
};

class NavServer {
public:
    virtual ~NavServer() = default;

    // --- mesh -----------------------------------------------------------------------
    /// Builds the mesh from `source`, replacing the current one. Faulty boxes or meshes are
    /// logged and left out; the rest is baked. False, after logging why, when the settings
    /// are out of range or nothing walkable remains, and the previous mesh stays in use.
    /// Agents carry over: each is put back on the new mesh and its destination planned anew.
    virtual bool Bake(const NavBakeSource& source, const NavBakeSettings& settings = {}) = 0;
    /// Drops the mesh; agents stay but are off the mesh until the next bake.
    virtual void Clear() = 0;
    virtual bool HasMesh() const = 0;
    /// The mesh surface as a triangle list (three points per triangle), for drawing.
    virtual std::vector<Vec3> MeshTriangles() const = 0;

    /// The walkable point nearest to `position` among areas in `areaMask`, if one lies
    /// within `maxDistance` metres (a true sphere, not a box).
    virtual std::optional<Vec3> SamplePosition(Vec3 position, float maxDistance,
                                               uint32_t areaMask = NavArea::AllAreas) const = 0;
    /// The walk from `from` to `to` over areas in `areaMask` as its corners, `from`'s nearest
    /// mesh point first and the path's end last (written into `corners`, replacing what was
    /// there). A `to` off the mesh becomes its nearest walkable point; Partial when that
    /// cannot be reached (the path ends as close as it gets), Invalid (no corners) without a
    /// mesh or when `from` is nowhere near it.
    virtual NavPathStatus FindPath(Vec3 from, Vec3 to, std::vector<Vec3>& corners,
                                   uint32_t areaMask = NavArea::AllAreas) const = 0;

    // --- agents ---------------------------------------------------------------------
    /// Adds an agent at the walkable point nearest to `position` (within kPlacementRange).
    /// An agent with no mesh that close exists but stays off the mesh until a bake or a
    /// Warp puts it on. Faulty parameters are logged and replaced by the defaults; a
    /// position that is not a number gives a null handle.
    virtual NavAgentId AddAgent(Vec3 position, const NavAgentParams& params = {}) = 0;
    virtual void RemoveAgent(NavAgentId agent) = 0;
    virtual bool IsValid(NavAgentId agent) const = 0;
    virtual int AgentCount() const = 0;

    /// Changes size, speed and the rest at once; the path is kept.
    virtual void SetAgentParams(NavAgentId agent, const NavAgentParams& params) = 0;
    virtual NavAgentParams AgentParams(NavAgentId agent) const = 0;

    /// Heads for `destination`. A destination off the mesh becomes the nearest walkable
    /// point, and one that cannot be reached becomes the nearest point the agent can reach.
    /// The path is pending until the next Update. False when the agent is off the mesh or
    /// the destination is not a number.
    virtual bool SetDestination(NavAgentId agent, Vec3 destination) = 0;
    /// Forgets the destination; the agent halts where it is.
    virtual void ResetPath(NavAgentId agent) = 0;
    /// A stopped agent halts at once and keeps its path; unstopping walks on along it.
    virtual void SetStopped(NavAgentId agent, bool stopped) = 0;
    virtual bool IsStopped(NavAgentId agent) const = 0;
    /// Moves the agent to the walkable point nearest to `position` (within
    /// kPlacementRange), dropping its path and speed. False, with the agent unchanged, when
    /// no walkable point is that close.
    virtual bool Warp(NavAgentId agent, Vec3 position) = 0;

    virtual Vec3 Position(NavAgentId agent) const = 0;
    /// Metres per second; exactly zero once the agent has arrived, is stopped or idle.
    virtual Vec3 Velocity(NavAgentId agent) const = 0;
    /// Where the agent is heading: the requested destination brought onto the mesh, and
    /// once the path is planned, its end. Zero without a destination.
    virtual Vec3 Destination(NavAgentId agent) const = 0;
    virtual bool HasPath(NavAgentId agent) const = 0;
    virtual bool PathPending(NavAgentId agent) const = 0;
    virtual NavPathStatus PathStatus(NavAgentId agent) const = 0;
    /// Metres along the path to its end; the straight-line distance while the path is
    /// pending; 0 without a destination.
    virtual float RemainingDistance(NavAgentId agent) const = 0;
    virtual bool IsOnNavMesh(NavAgentId agent) const = 0;

    /// Advances every agent by `dt` seconds (> 0). Agents within their stopping distance of
    /// the end of their path (or within kArriveTolerance when that is 0, landing exactly on
    /// it) arrive: they halt with zero velocity and keep their destination.
    virtual void Update(float dt) = 0;

    /// How many agents the crowd simulation has room for; it grows and shrinks with use.
    virtual int CrowdCapacity() const = 0;

    static constexpr float kPlacementRange = 2.0f;   ///< metres
    static constexpr float kArriveTolerance = 0.05f;  ///< metres
};
