#pragma once
// The starter pile beside a machine: SpawnCount input items lying on a grid, there the
// first time the machine is bought so a new player can run it before any tree is shaken.
// It spawns once per level (the stored flag id + "_StartResource"); later set-ups only bring
// back the items still lying there. With Debug it fills itself at start and at every
// activation, ignoring the flag.
//
// As a tutorial step it points at the pile and completes when an item is taken from it; a
// pile laid out and emptied before its turn is done at once.
//
//   {"type": "StartResource", "TargetItem": {"template": "Bean_brown"}, "Cells": [4, 1, 2],
//    "Size": [0.35, 0.3, 0.35], "StartPoint": [-0.7, 0, 0.35], "SpawnCount": 8}
#include <string>

#include "stations/ItemSpawner_grid.h"
#include "tutorial/ITutorialTarget.h"

class StartResource : public ItemSpawner_grid, public ITutorialTarget {
    COFFEE_COMPONENT(StartResource, ItemSpawner_grid)

    int SpawnCount = 0;  ///< items in the pile, 1 .. the grid's cell count
    bool Debug = false;  ///< spawn at start and at every activation, whatever the flag says
    Vec3 Center;         ///< world centre of the pile's footprint, set when targeted

    // Its factory was bought or restored: restore what lies there, and the first time, fill
    // the pile.
    void Activate();
    void ItemPicked(Item* item) override;

    Vec3 BasePoint() const override { return Center; }
    // The footprint and half a metre all round.
    Vec2 PointerAreaSize() const override;
    void OnTutorialTargeted() override;
    void TutorialPrepare() override {}

    void Start() override;

private:
    std::string Key() const;
    bool HasSpawned() const;
    Vec3 FootprintCentre() const;
    // Items of the pile still lying in their cells.
    int Lying() const;

    bool initiated_ = false;  // Initiate restores saved items: once per scene
};
