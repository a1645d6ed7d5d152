/*
 * Walks its target list once at start and calls PreLoad on the references that are set.
 */
#include "frame/AssetPreload.h"

#include "platform/data/Reflection.h"

REGISTER_COMPONENT(AssetPreload)
void AssetPreload::Reflect(TypeBuilder<AssetPreload>& t) { t.Field("PreloadTargets", &AssetPreload::PreloadTargets); }

void AssetPreload::Start() {
    for (auto& target : PreloadTargets)
        if (target) target->PreLoad();
}
