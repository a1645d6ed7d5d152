/*
 * Shows or hides the disks from the stack size alone, keeping no state between calls, so each
 * refresh sets the whole list again.
 */
#include "stations/Container_Grid_Layer.h"

#include "platform/data/Reflection.h"

REGISTER_COMPONENT(Container_Grid_Layer)
void Container_Grid_Layer::Reflect(TypeBuilder<Container_Grid_Layer>& t) {
    t.Field("ColumnCount", &Container_Grid_Layer::ColumnCount)
        .Field("TotalDisks", &Container_Grid_Layer::TotalDisks);
    t.Validate([](Container_Grid_Layer& c, ReadContext& ctx) {
        const std::string who = "'" + c.Name() + "' (" + c.GetTypeInfo().name + "): ";
        if (c.ColumnCount < 1)
            ctx.Problem(who + "ColumnCount must be 1 or more, is " + std::to_string(c.ColumnCount));
        for (size_t i = 0; i < c.TotalDisks.size(); ++i)
            if (!c.TotalDisks[i]) ctx.Problem(who + "TotalDisks[" + std::to_string(i) + "] links no object");
    });
}

void Container_Grid_Layer::UpdateGraphic() {
    const int size = StackSize();
    // With ColumnCount 4, 3 items give top 0 and 4 items give top 1, so disks 0 and 1 show. The
    // value -1 lies below each index and hides them all; testing ColumnCount first also avoids
    // dividing by zero.
    const int top = size == 0 || ColumnCount < 1 ? -1 : size / ColumnCount;
    for (size_t i = 0; i < TotalDisks.size(); ++i) ShowNode(TotalDisks[i].Get(), int(i) <= top);
}
