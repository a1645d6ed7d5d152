#pragma once
// The order panel over a table: one fixed tab per item kind (BaseTabs, indexed by the kind's
// value; empty entries for kinds nobody orders), shown while its count is above 0. The panel
// hides itself when no tab is shown.
//
//   {"type": "TableOrder", "BaseTabs": [null, null, {"ref": "table1_cup_tab"}]}
//
// The tabs belong to the panel: Disposable false.
#include <map>
#include <set>
#include <vector>

#include "items/ItemType.h"
#include "platform/core/Behaviour.h"

class Resource_Tab;

class TableOrder : public Behaviour {
    COFFEE_COMPONENT(TableOrder, Behaviour)

    std::vector<Ref<Resource_Tab>> BaseTabs;     ///< entry i shows kind i; may be empty
    std::map<ItemType, Ref<Resource_Tab>> Tabs;  ///< built when it starts

    // Shows each kind's count; a count of 0 or less hides that kind's tab.
    void UpdatePanel(const std::map<ItemType, int>& counts);
    // Whether kind `type` has a tab.
    bool HasTab(ItemType type) const;

    void Start() override;

private:
    // Builds Tabs once: UpdatePanel can come first when the panel started hidden.
    void BuildTabs();
    bool AnyShown() const;
    bool built_ = false;
    std::set<ItemType> reported_;  // kinds without a tab, said once each
};
