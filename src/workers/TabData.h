#pragma once
// One tab of the shop panel: the button that selects it and the node holding its buy buttons.
#include "platform/data/Reflection.h"
#include "platform/ui/Image.h"

struct TabData {
    Ref<Image> TabButton;  ///< shows the selected or the deselected sprite
    Ref<GameObject> Panel;  ///< shown while the tab is selected

    static void Reflect(RecordBuilder<TabData>& r) {
        r.Field("TabButton", &TabData::TabButton);
        r.Field("Panel", &TabData::Panel);
    }
};
