#pragma once
// Makes the pools of its templates when it starts, so play never waits for a first copy.
#include <vector>

#include "frame/PooledBehaviour.h"

class AssetPreload : public Behaviour {
    COFFEE_COMPONENT(AssetPreload, Behaviour)
    std::vector<Ref<PooledBehaviour>> PreloadTargets;
    void Start() override;
};
