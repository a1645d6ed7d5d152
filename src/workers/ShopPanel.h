#pragma once
// The worker shop's panel: tabs of buy buttons, sliding in and out with its clips. The HUD
// sets the buttons up once per scene (InitShop, 0.05 s after it starts), which re-applies
// whatever was bought before.
//
//   {"type": "ShopPanel", "TabSelectImg": "tab_on", "TabDeselectImg": "tab_off",
//    "Tabs": [{"TabButton": {"ref": "workers_tab"}, "Panel": {"ref": "workers_page"}},
//             {"TabButton": {"ref": "upgrades_tab"}, "Panel": {"ref": "upgrades_page"}}],
//    "AllButtons": [{"ref": "hire_cashier_0"}, ...]}
//
// A ClipPlayer on the same object has "WorkerPanel_open" and "WorkerPanel_close"; the close
// clip ends with an event calling "Deactive". The tab buttons bind "SelectTab" with the tab's
// index.
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/render/Sprite.h"
#include "workers/ShopButton.h"
#include "workers/TabData.h"

class ClipPlayer;

class ShopPanel : public Behaviour {
    COFFEE_COMPONENT(ShopPanel, Behaviour)

    /// The shop of the scene, set by InitShop.
    static inline Ref<ShopPanel> Instance;

    Sprite TabSelectImg;                  ///< the selected tab's button
    Sprite TabDeselectImg;                ///< every other tab's button
    std::vector<TabData> Tabs;
    std::vector<Ref<ShopButton>> AllButtons;  ///< every buy button of every tab
    Ref<ClipPlayer> Anim;                 ///< the panel's clips, fetched when created
    int CurrentPanel = 0;                 ///< the selected tab

    void InitShop();
    void SelectTab(int index);
    // true shows the panel and slides it in; false slides it out.
    void Open(bool Open);
    // Hides the panel (the end of "WorkerPanel_close").
    void Deactive();

    void Awake() override;
    void Start() override;
};
