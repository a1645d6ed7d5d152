/*
 * Answers world queries through the physics server and turns the user values it hands back into
 * live Colliders. Queries go through Find and come back empty while no service exists; SetGravity
 * goes through Get and creates it.
 */
#include "platform/physics/Physics.h"

#include "platform/core/Layers.h"
#include "platform/data/Levels.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsService.h"

Rigidbody* RaycastHit::rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }
Transform* RaycastHit::transform() const { return collider ? collider->transform() : nullptr; }

std::optional<RaycastHit> Physics::Raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask,
                                           bool includeTriggers) {
    PhysicsService* service = PhysicsService::Find();
    if (!service) return std::nullopt;
    auto hit = service->Server().Raycast(origin, direction, maxDistance, layerMask, includeTriggers);
    if (!hit) return std::nullopt;
    Collider* c = PhysicsService::ColliderOf(hit->userValue);
    // A collider already marked destroyed resolves to null; the query then reports a miss and
    // looks no farther along the ray.
    if (!c) return std::nullopt;
    return RaycastHit{hit->point, hit->normal, hit->distance, c};
}

std::vector<Collider*> Physics::OverlapSphere(Vec3 center, float radius, uint32_t layerMask, bool includeTriggers) {
    std::vector<Collider*> out;
    PhysicsService* service = PhysicsService::Find();
    if (!service) return out;
    PhysicsServer& server = service->Server();
    for (PhysicsHandle h : server.OverlapSphere(center, radius, layerMask, includeTriggers))
        if (Collider* c = PhysicsService::ColliderOf(server.GetUserValue(h))) out.push_back(c);
    return out;
}

void Physics::SyncTransforms() {
    if (PhysicsService* service = PhysicsService::Find()) service->SyncTransforms();
}

Vec3 Physics::Gravity() {
    PhysicsService* service = PhysicsService::Find();
    // Without a service this is the value its constructor would apply, so the answer agrees either
    // way.
    return service ? service->Server().Gravity() : Levels::Settings().gravity;
}

// Lasts while any collider has a server object; enabling the first one after that reapplies the
// level's gravity.
void Physics::SetGravity(Vec3 g) { PhysicsService::Get().Server().SetGravity(g); }

void Physics::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
    // Layers keeps the matrix that ApplySettings reloads, so the change holds even before a
    // service exists; a running server has its own copy and is told separately.
    Layers::SetCollides(layerA, layerB, !ignore);
    if (PhysicsService* service = PhysicsService::Find()) service->Server().SetLayersCollide(layerA, layerB, !ignore);
}
