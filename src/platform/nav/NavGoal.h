#pragma once
// Sends the NavAgent on its object to a fixed point when it starts, and says once when it
// got there. The smallest user of navigation: example levels and tests place it.
#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"

class NavGoal : public Behaviour {
    COFFEE_COMPONENT(NavGoal, Behaviour)

    Vec3 target;  ///< world metres: where the agent is sent

    /// At rest within the agent's stopping distance of the end of its path.
    bool arrived() const { return arrived_; }

    void Start() override;
    void Update() override;

private:
    bool arrived_ = false;
};
