#pragma once
// A bean tree as a tutorial step: "shake a tree". When targeted it frees the player's
// hands (cups block the stick) and begins; the next drop of beans finishes it.
//
//   {"type": "Tree_Tutorial", ...the Tree fields...}
#include "production/Tree.h"
#include "tutorial/ITutorialTarget.h"

class Tree_Tutorial : public Tree, public ITutorialTarget {
    COFFEE_COMPONENT(Tree_Tutorial, Tree)

    bool HasTutorial = false;  ///< targeted, waiting for the next drop

    /// The marker's width and depth round the trunk, metres.
    static constexpr float MarkerSize = 5.0f;
    /// How far above the tree's origin the marker lies, metres (clear of the floor).
    static constexpr float MarkerLift = 0.1f;

    // ---- ITutorialTarget
    Vec3 BasePoint() const override { return transform()->Position() + Vec3::Up() * MarkerLift; }
    Vec2 PointerAreaSize() const override { return {MarkerSize, MarkerSize}; }
    // Every cup the player carries goes back to its pool, those still flying to the hands too.
    void OnTutorialTargeted() override;
    void TutorialPrepare() override {}

    void DropFruit(int DropCount) override;

private:
    static void FreeHands();
};
