#pragma once
// A designer's aid beside a tile: switches the tile's land on and off by hand, and, with
// DrawGuides, marks its cash areas in the running level (a yellow ball for an area that is
// open, a grey one for a hidden or paid one) with a line from each area 0.9 of the way to
// each area it opens. Nothing in the game calls it.
//
//   {"type": "TileAssistance", "CashAreas": [{"ref": "garden_area"}], "Land": {"ref": "garden_land"},
//    "DrawGuides": true}
#include <vector>

#include "platform/core/Behaviour.h"

class CashArea;
class MeshRenderer;

class TileAssistance : public Behaviour {
    COFFEE_COMPONENT(TileAssistance, Behaviour)

    std::vector<Ref<CashArea>> CashAreas;  ///< the areas to mark
    Ref<GameObject> Land;                  ///< the node ActivateLand shows and hides
    bool DrawGuides = false;               ///< mark the areas while the level runs

    void ActivateLand(bool Active);
    // Toggles Land.
    void activateLand();

    void Start() override;
    void LateUpdate() override;

private:
    std::vector<Ref<MeshRenderer>> markers_;  // one per entry of CashAreas, built at start
};
