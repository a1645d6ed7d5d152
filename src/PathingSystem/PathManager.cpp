/*
 * Keeps the road as an ordered list and answers lookups by index, while Awake publishes the
 * component through Instance, where followers find it.
 */
#include "PathingSystem/PathManager.h"

#include "platform/data/Reflection.h"

namespace PathingSystem {

REGISTER_COMPONENT(PathManager)
void PathManager::Reflect(TypeBuilder<PathManager>& t) {
    t.Field("LevelPaths", &PathManager::LevelPaths);
    t.Validate([](PathManager& m, ReadContext& ctx) {
        const std::string who = "'" + m.Name() + "' (PathManager): ";
        if (m.LevelPaths.empty()) ctx.Problem(who + "LevelPaths needs at least one piece of road");
        for (size_t i = 0; i < m.LevelPaths.size(); ++i)
            if (!m.LevelPaths[i]) ctx.Problem(who + "LevelPaths[" + std::to_string(i) + "] links no Path");
    });
}

// The PathManager that wakes last is the one followers use.
void PathManager::Awake() { Instance = this; }

Path* PathManager::GetPath(int index) const {
    // A normal answer, not an error: with three pieces, index 3 gives null, which tells a follower
    // that the road has ended.
    if (index < 0 || size_t(index) >= LevelPaths.size()) return nullptr;
    return LevelPaths[size_t(index)].Get();
}

float PathManager::TotalLength() const {
    float total = 0;
    for (const auto& p : LevelPaths)
        if (p) total += p->PathLength;
    return total;
}

}  // namespace PathingSystem
