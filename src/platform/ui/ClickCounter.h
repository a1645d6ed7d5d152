#pragma once
// Counts the clicks bound to its "Clicked" method, shows the count on a label and renames
// and moves an object, so a run (or a scene dump) shows that a button was pressed: the
// smallest way to watch widget bindings work in an example level.
//
//   {"type": "ClickCounter", "label": {"ref": "label"}, "target": {"ref": "marker"},
//    "moveBy": [0, 1, 0]}
#include <string>

#include "platform/core/Behaviour.h"
#include "platform/ui/Text.h"

class ClickCounter : public Behaviour {
    COFFEE_COMPONENT(ClickCounter, Behaviour)

    Ref<Text> label;          ///< shows "Clicks: N"; may be empty
    Ref<GameObject> target;   ///< renamed "<its first name> xN" and moved; may be empty
    Vec3 moveBy;              ///< metres the target moves per click, local

    int clicks = 0;
    void Clicked();

private:
    std::string baseName_;
};
