#include "platform/nav/NavMesh.h"

#include "platform/core/Log.h"
#include "platform/nav/NavigationService.h"

std::optional<NavMeshHit> NavMesh::SamplePosition(Vec3 position, float maxDistance,
                                                  uint32_t areaMask) {
    if (!(maxDistance >= 0)) {
        Log::Error("nav: SamplePosition needs a maxDistance >= 0");
        return std::nullopt;
    }
    NavigationService* nav = NavigationService::Current();
    if (!nav) return std::nullopt;
    // The answer is a floor point, up to Reach() below the mesh; the radius holds for it.
    const float reach = nav->Floor().Reach();
    auto onMesh = nav->Server().SamplePosition(position, maxDistance + reach, areaMask);
    if (!onMesh) return std::nullopt;
    NavMeshHit hit;
    hit.position = nav->Floor().Snap(*onMesh);
    hit.distance = Vec3::Distance(position, hit.position);
    if (hit.distance > maxDistance) return std::nullopt;
    return hit;
}

bool NavMesh::HasMesh() {
    NavigationService* nav = NavigationService::Current();
    return nav && nav->Server().HasMesh();
}
