#pragma once
// A grid container that shows one disk per started layer of items (a tray under each
// layer of the stack).
#include <vector>

#include "stations/Container_Grid.h"

class Container_Grid_Layer : public Container_Grid {
    COFFEE_COMPONENT(Container_Grid_Layer, Container_Grid)

    int ColumnCount = 0;                   ///< slots per layer, >= 1
    std::vector<Ref<GameObject>> TotalDisks;  ///< one disk per layer, bottom first

    // Disk i shows while i <= stack size div ColumnCount (none while empty). Getpos calls
    // it before the new item is counted, so a layer's disk appears with the item placed at
    // its first index.
    void UpdateGraphic() override;
};
