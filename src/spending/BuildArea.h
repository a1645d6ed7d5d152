#pragma once
// A spend area that sells its target once: when it starts it restores what was bought
// before (hidden, target Unlock(true), linked areas shown) or asks for its price; when the
// price is paid the target is bought in play (JustUnlocked), the area hides and the areas
// that follow it appear.
#include <vector>

#include "spending/SpendArea.h"

class BuildArea : public SpendArea {
    COFFEE_COMPONENT(BuildArea, SpendArea)

    std::vector<RequiredItem> RequiredItems;    ///< the price
    std::vector<Ref<GameObject>> LinkedAreas;   ///< shown once the area is built (the next areas)

    void Start() override;
    void Finish() override;

private:
    void ShowLinkedAreas();
};
