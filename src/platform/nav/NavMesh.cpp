/*
 * Answers static mesh queries by asking the current NavigationService's server and then lowering
 * the resulting points onto the real floor with NavFloor. Without a service each query reports
 * failure instead of creating one.
 */
#include "platform/nav/NavMesh.h"

#include "platform/core/Log.h"
#include "platform/nav/NavigationService.h"

std::optional<NavMeshHit> NavMesh::SamplePosition(Vec3 position, float maxDistance,
                                                  uint32_t areaMask) {
    // Written as a negation so that NaN, which fails every comparison, is refused too.
    if (!(maxDistance >= 0)) {
        Log::Error("nav: SamplePosition needs a maxDistance >= 0");
        return std::nullopt;
    }
    NavigationService* nav = NavigationService::Current();
    if (!nav) return std::nullopt;
    // The answer is a floor point, up to Reach() below the mesh; the radius holds for it.
    const float reach = nav->Floor().Reach();
    // With a cell height of 0.2 the reach is 0.1 + 0.4 = 0.5 m, so a maxDistance of 1 searches 1.5
    // m.
    auto onMesh = nav->Server().SamplePosition(position, maxDistance + reach, areaMask);
    if (!onMesh) return std::nullopt;
    NavMeshHit hit;
    hit.position = nav->Floor().Snap(*onMesh);
    hit.distance = Vec3::Distance(position, hit.position);
    // The widened search can find points too far away, so the snapped distance decides.
    if (hit.distance > maxDistance) return std::nullopt;
    return hit;
}

NavPathStatus NavMesh::CalculatePath(Vec3 from, Vec3 to, std::vector<Vec3>& corners, uint32_t areaMask) {
    NavigationService* nav = NavigationService::Current();
    if (!nav) {
        corners.clear();
        return NavPathStatus::Invalid;
    }
    const NavPathStatus status = nav->Server().FindPath(from, to, corners, areaMask);
    for (Vec3& c : corners) c = nav->Floor().Snap(c);
    return status;
}

bool NavMesh::HasMesh() {
    NavigationService* nav = NavigationService::Current();
    return nav && nav->Server().HasMesh();
}
