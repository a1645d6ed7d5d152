/*
 * Describes what to bake and registers itself with the NavigationService, which does the baking.
 * Enabling joins the service and disabling leaves it; during a bake the service reads Settings,
 * FloorMask and ObstacleMask back from each joined surface. Layer names are checked when the level
 * is read and again whenever a mask is built.
 */
#include "platform/nav/NavMeshSurface.h"

#include "platform/core/GameObject.h"
#include "platform/core/Layers.h"
#include "platform/core/Log.h"
#include "platform/data/Reflection.h"
#include "platform/nav/NavigationService.h"

REGISTER_COMPONENT(NavMeshSurface)

void NavMeshSurface::Reflect(TypeBuilder<NavMeshSurface>& t) {
    t.Field("layers", &NavMeshSurface::layers)
        .Field("obstacleLayers", &NavMeshSurface::obstacleLayers)
        .Field("agentRadius", &NavMeshSurface::agentRadius)
        .Field("agentHeight", &NavMeshSurface::agentHeight)
        .Field("agentClimb", &NavMeshSurface::agentClimb)
        .Field("agentSlope", &NavMeshSurface::agentSlope)
        .Field("cellSize", &NavMeshSurface::cellSize)
        .Field("cellHeight", &NavMeshSurface::cellHeight);
    t.Method("Bake", &NavMeshSurface::Bake);
    // Layer names are known once the level's settings are read, so a misspelt one is a
    // level problem rather than a floor that silently never bakes.
    t.Validate([](NavMeshSurface& s, ReadContext& ctx) {
        auto check = [&ctx](const std::vector<std::string>& names, const char* field) {
            for (const std::string& n : names)
                if (Layers::NameToLayer(n) < 0)
                    ctx.Problem(std::string("NavMeshSurface.") + field + ": unknown layer \"" + n +
                                "\" (the layers are listed in settings.json)");
        };
        check(s.layers, "layers");
        check(s.obstacleLayers, "obstacleLayers");
    });
}

// The region area and edge length limits are not set here, so they keep the NavBakeSettings
// defaults.
NavBakeSettings NavMeshSurface::Settings() const {
    NavBakeSettings s;
    s.agentRadius = agentRadius;
    s.agentHeight = agentHeight;
    s.agentMaxClimb = agentClimb;
    s.agentMaxSlope = agentSlope;
    s.cellSize = cellSize;
    s.cellHeight = cellHeight;
    return s;
}

// Sets one bit per known layer: layers 0 and 3 give 1 | 8 = 9. Repeated names change nothing, and
// an empty list gives 0, which matches no collider.
uint32_t NavMeshSurface::Mask(const std::vector<std::string>& names, const char* field) const {
    uint32_t mask = 0;
    for (const std::string& n : names) {
        const int layer = Layers::NameToLayer(n);
        if (layer < 0)
            Log::Error("nav: NavMeshSurface on '" + gameObject()->Path() + "': unknown layer \"" + n +
                       "\" in " + field + "; left out");
        else
            mask |= 1u << layer;
    }
    return mask;
}

uint32_t NavMeshSurface::FloorMask() const { return Mask(layers, "layers"); }
uint32_t NavMeshSurface::ObstacleMask() const { return Mask(obstacleLayers, "obstacleLayers"); }

bool NavMeshSurface::Bake() {
    if (!IsActiveAndEnabled()) {
        Log::Error("nav: Bake on the NavMeshSurface of '" + gameObject()->Path() +
                   "', which is not enabled on an active object");
        return false;
    }
    // Rebakes all joined surfaces, not just this one, using the settings of the one that joined
    // first.
    return NavigationService::Get().Bake();
}

void NavMeshSurface::OnEnable() { NavigationService::Get().Join(this); }

void NavMeshSurface::OnDisable() {
    // Uses Current rather than Get, which would set up a service or rejoin it to the world just to
    // leave it.
    if (NavigationService* nav = NavigationService::Current()) nav->Leave(this);
}

// May follow an earlier OnDisable; Leave ignores a surface that is no longer in its list.
void NavMeshSurface::OnDestroy() { OnDisable(); }
