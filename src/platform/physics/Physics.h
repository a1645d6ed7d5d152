#pragma once
// Queries against the colliders of the world. They see the world as of the last physics
// step, plus colliders enabled since; after moving colliders by code, SyncTransforms makes
// a query in the same frame see them where they are now.
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "platform/core/Math.h"

class Collider;
class Rigidbody;
class Transform;

struct RaycastHit {
    Vec3 point;                   ///< metres, world
    Vec3 normal;                  ///< unit, world, the surface normal at the hit
    float distance = 0;           ///< metres from the ray's origin
    Collider* collider = nullptr; ///< valid until something is destroyed; keep a Ref for later
    Rigidbody* rigidbody() const;
    Transform* transform() const;
};

class Physics {
public:
    static constexpr uint32_t kAllLayers = ~0u;
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();

    // The closest collider along the ray. `direction` need not be unit length; bit n of
    // `layerMask` admits layer n (Layers::GetMask). A collider the ray starts inside is not
    // hit. Triggers are hit unless left out, as in the common engines.
    static std::optional<RaycastHit> Raycast(Vec3 origin, Vec3 direction, float maxDistance = kInfinity,
                                             uint32_t layerMask = kAllLayers, bool includeTriggers = true);
    // Every collider touching the sphere, in a fixed order.
    static std::vector<Collider*> OverlapSphere(Vec3 center, float radius, uint32_t layerMask = kAllLayers,
                                                bool includeTriggers = true);

    static void SyncTransforms();
    // World gravity in m/s²; the level settings give it at each scene load.
    static Vec3 Gravity();
    static void SetGravity(Vec3 metresPerSecondSquared);
    // Sets the layer matrix (Layers::SetCollides) and applies it from the next step.
    static void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
};
