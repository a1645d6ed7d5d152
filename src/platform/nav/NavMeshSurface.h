#pragma once
// Names the level's walkable geometry and how it is baked into the navigation mesh.
//
// The floor is every collider of the level on one of `layers`, and the obstacles every
// collider on one of `obstacleLayers`: active or not and enabled or not, so a floor tile or
// a counter that appears later is already in the mesh and needs no new bake. Trigger
// colliders are neither. A box collider is baked as its box; spheres and capsules as the
// boxes around them.
//
// The mesh is baked when the scene loads, after its objects exist and before any of them
// starts. A surface enabled at another time (built by code, switched on again) is baked at
// the start of the next frame, before the Starts of that frame; Bake() bakes at once. With
// several surfaces the mesh holds the floor of all of them, baked with the first one's
// settings. When the last surface goes (scene change, disabled, destroyed) the mesh goes
// with it and agents are off the mesh until the next bake.
//
// All floor gets area 0, NavArea::Walkable (area mask 1).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/nav/NavServer.h"

class NavMeshSurface : public Component {
    COFFEE_COMPONENT(NavMeshSurface, Component)

    std::vector<std::string> layers{"Default"};  ///< names of the layers whose colliders are floor
    std::vector<std::string> obstacleLayers;     ///< names of the layers whose colliders are cut out
    float agentRadius = 0.4f;  ///< metres, 0..100: how far the mesh keeps from walls and obstacles
    float agentHeight = 2.0f;  ///< metres, > 0: lower ceilings are not walkable
    float agentClimb = 0.4f;   ///< metres, >= 0: the highest step walked up
    float agentSlope = 45.0f;  ///< degrees, 0..89: steeper faces are not floor
    float cellSize = 0.3f;     ///< metres, 0.05..2: horizontal resolution
    float cellHeight = 0.2f;   ///< metres, 0.05..2: vertical resolution

    /// Bakes the navigation mesh now from every enabled surface. False (after logging why)
    /// when this surface is not enabled on an active object or the bake failed; the
    /// previous mesh then stays.
    bool Bake();

    NavBakeSettings Settings() const;
    /// Bit masks of `layers` and `obstacleLayers`; unknown names are logged and add nothing.
    uint32_t FloorMask() const;
    uint32_t ObstacleMask() const;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    uint32_t Mask(const std::vector<std::string>& names, const char* field) const;
};
