#pragma once
// One step of the tutorial: an ordinary game object (a cash area, a pile, a tree, ...) that
// also tells the tutorial where to point and when the player has done what it asks.
//
// Each step keeps the two events as plain multicast lists, held here so every step has the
// same pair. The tutorial subscribes to OnTutorialStart before it calls OnTutorialTargeted, so a step
// whose precondition already holds may raise it at once, inside that call. Raising either
// event with nobody listening does nothing.
#include "platform/core/Event.h"
#include "platform/core/Math.h"

class ITutorialTarget {
public:
    virtual ~ITutorialTarget() = default;
    /// World point of the step: the ground marker sits there and the line ends there. Read
    /// every frame while the step runs, so it may move.
    virtual Vec3 BasePoint() const = 0;
    /// Width and height of the ground marker, scene units.
    virtual Vec2 PointerAreaSize() const = 0;
    /// Raised when the step actually begins (its precondition holds).
    Event<> OnTutorialStart;
    /// Raised when the player has done what the step asks.
    Event<> OnTutorialComplete;
    /// The step is now the current one: check the precondition, raise OnTutorialStart once met.
    virtual void OnTutorialTargeted() = 0;
    /// Once at scene set-up for every step not yet done: hide or lock what waits its turn.
    virtual void TutorialPrepare() = 0;
};
