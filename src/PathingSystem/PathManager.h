#pragma once
// The drive-through road: its pieces in travel order. Cars ask it for the piece they drive
// on next.
//
//   {"type": "PathManager", "LevelPaths": [{"ref": "road_in"}, {"ref": "road_bend"}, ...]}
#include <vector>

#include "PathingSystem/Path.h"

namespace PathingSystem {

class PathManager : public Behaviour {
    COFFEE_COMPONENT(PathManager, Behaviour)

    /// The road of the scene, set when it is created.
    static inline Ref<PathManager> Instance;

    std::vector<Ref<Path>> LevelPaths;  ///< the road's pieces in travel order

    /// The piece at `index`, or nothing past the end (or before the start).
    Path* GetPath(int index) const;
    /// The road's whole length: the sum of its pieces'.
    float TotalLength() const;

    void Awake() override;
};

}  // namespace PathingSystem
