#pragma once
// The floating panel over a spend or cash area: one tab per item type still required.
// It reads the area's own requirement map (it never copies it), so UpdatePanel always
// shows the area's current counts; a type that is paid for loses its tab.
//
//   {"type": "ResourcePanel", "ContentParent": {"ref": "panel_row"},
//    "Tab_prefab": {"template": "Resource_Tab"}}
#include <map>

#include "items/ItemType.h"
#include "platform/core/Behaviour.h"
#include "platform/core/MapNodes.h"

class Resource_Tab;

class ResourcePanel : public Behaviour {
    COFFEE_COMPONENT(ResourcePanel, Behaviour)

    Ref<Transform> ContentParent;  ///< the node the tabs line up under
    Ref<Resource_Tab> Tab_prefab;  ///< template of the tabs
    /// The owning area's requirement map, type -> count still wanted. Its owner keeps it
    /// alive for as long as it updates this panel; null before Init.
    std::map<ItemType, int>* RefrenceDict = nullptr;
    std::map<ItemType, Ref<Resource_Tab>> Tabs;  ///< the tab shown for each type

    // Shows one tab per entry of `Resources`, in the map's order, and keeps the map to read
    // from later. Tabs of an earlier Init go away first.
    void Init(std::map<ItemType, int>& Resources);
    // Re-reads the map: a type wanted 0 or less loses its tab, the others show their count.
    void UpdatePanel();
    // One more tab (cash areas show their price this way); a type that has one already
    // keeps it and shows the new amount.
    void AddType(ItemType Type, int Amount);
    void ManualUpdate(ItemType Type, int Amount);
    void Awake() override;

private:
    Resource_Tab* NewTab(ItemType Type, int Amount);
    // The tab of `Type` if it still belongs to this panel, else null.
    Resource_Tab* Owned(ItemType Type) const;
    Transform* Row() const;

    MapNodes<std::map<ItemType, Ref<Resource_Tab>>> nodes_;  // Tabs' nodes while unused
};
