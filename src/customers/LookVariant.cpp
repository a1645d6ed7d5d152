/*
 * Draws one index each time the object is enabled and paints the linked renderers with that
 * colour, so a reused copy can look different without being built again.
 */
#include "customers/LookVariant.h"

#include "platform/core/Random.h"
#include "platform/data/Reflection.h"
#include "platform/render/MeshRenderer.h"

REGISTER_COMPONENT(LookVariant)
void LookVariant::Reflect(TypeBuilder<LookVariant>& t) {
    t.Field("Renderers", &LookVariant::Renderers).Field("Colors", &LookVariant::Colors);
    t.Validate([](LookVariant& v, ReadContext& ctx) {
        const std::string who = "'" + v.Name() + "' (LookVariant): ";
        if (v.Colors.empty()) ctx.Problem(who + "Colors needs at least one colour to draw from");
        if (v.Renderers.empty()) ctx.Problem(who + "Renderers names nothing to colour");
        for (size_t i = 0; i < v.Renderers.size(); ++i)
            if (!v.Renderers[i]) ctx.Problem(who + "Renderers[" + std::to_string(i) + "] links no MeshRenderer");
    });
}

void LookVariant::OnEnable() {
    if (Colors.empty()) return;
    // Indexing relies on the upper bound being left out: three colours give 0, 1 or 2. One draw
    // serves the whole loop, so the parts match.
    Chosen = Random::Range(0, int(Colors.size()));
    for (auto& r : Renderers)
        if (MeshRenderer* mesh = r.Get()) mesh->material()->color = Colors[size_t(Chosen)];
}
