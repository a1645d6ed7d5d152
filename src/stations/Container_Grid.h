#pragma once
// A container whose slots are the cells of a 3D grid about its origin (turned by
// RotationEuler): the next item goes to the cell numbered by the current stack size.
#include "stations/Container.h"
#include "stations/GridSpace.h"

class Container_Grid : public Container {
    COFFEE_COMPONENT(Container_Grid, Container)

    int DefaultMaxAmount = 0;  ///< capacity set when created, >= 0
    Vec3Int CellsCount;        ///< cells along x, y and z, each >= 1
    Vec3 Size;                 ///< cell spacing along x, y and z, local units
    Vec3 RotationEuler;        ///< degrees; turns the grid about the container origin
    GridSpace Space;           ///< built when created, corner at the origin
    Quat RotationOffset;       ///< built from RotationEuler when created

    using Container::GetItem;
    bool HasSpace() const override;
    // The next free cell, turned; refreshes the graphic for the item about to be placed.
    Vec3 Getpos() override;
    Item* GetItem() override;
    virtual void UpdateGraphic() {}

    void Awake() override;
};
