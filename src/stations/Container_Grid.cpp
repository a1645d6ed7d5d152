/*
 * Places stacked items on a turned grid. The stack size itself serves as the index of the next
 * cell, so no list of free cells is kept. Awake turns the loaded fields into the grid and rotation
 * that Getpos reads, so it has to run first.
 */
#include "stations/Container_Grid.h"

#include "platform/data/Reflection.h"

REGISTER_COMPONENT(Container_Grid)
void Container_Grid::Reflect(TypeBuilder<Container_Grid>& t) {
    t.Field("DefaultMaxAmount", &Container_Grid::DefaultMaxAmount)
        .Field("CellsCount", &Container_Grid::CellsCount)
        .Field("Size", &Container_Grid::Size)
        .Field("RotationEuler", &Container_Grid::RotationEuler);
    t.Validate([](Container_Grid& c, ReadContext& ctx) {
        const std::string who = "'" + c.Name() + "' (" + c.GetTypeInfo().name + "): ";
        if (c.DefaultMaxAmount < 0)
            ctx.Problem(who + "DefaultMaxAmount must be 0 or more, is " + std::to_string(c.DefaultMaxAmount));
        if (c.CellsCount.x < 1 || c.CellsCount.y < 1 || c.CellsCount.z < 1)
            ctx.Problem(who + "CellsCount needs at least 1 cell along each axis, is [" +
                        std::to_string(c.CellsCount.x) + ", " + std::to_string(c.CellsCount.y) + ", " +
                        std::to_string(c.CellsCount.z) + "]");
    });
}

void Container_Grid::Awake() {
    Container::Awake();
    RotationOffset = Quat::Euler(RotationEuler);
    Space = GridSpace(Vec3::Zero(), CellsCount, Size);
    SetMaxAmount(DefaultMaxAmount);
}

bool Container_Grid::HasSpace() const { return MaxAmount - StackSize() > 0; }

Vec3 Container_Grid::Getpos() {
    // With CellsCount (2, 2, 3) and 7 items stacked, the cell is x 1, y 1, z 0, giving (1.5 *
    // Size.x, Size.y, -0.5 * Size.z) before the turn.
    Vec3 position = RotationOffset * Space.GetPos(StackSize());
    UpdateGraphic();
    return position;
}

Item* Container_Grid::GetItem() {
    Item* item = PopItem();
    UpdateUI();
    UpdateGraphic();
    return item;
}
