#pragma once
// Flies small splashes (copies of one SplashSolo template) along random arcs between two
// world points, reusing the ones that have landed.
//
//   {"type": "SplashManager", "splashSolo": {"template": "Splash"},
//    "dummyStart": {"ref": "splash_from"}, "dummyEnd": {"ref": "splash_to"}}
//
// dummyStart and dummyEnd are placement helpers for the level's designer; they are hidden
// when the manager starts.
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"

class SplashSolo;

class SplashManager : public Behaviour {
    COFFEE_COMPONENT(SplashManager, Behaviour)

    Ref<SplashSolo> splashSolo;                ///< the splash template
    std::vector<Ref<SplashSolo>> splash_stack;  ///< idle splashes; the back is the top
    Ref<GameObject> dummyStart;
    Ref<GameObject> dummyEnd;

    /// Sends a splash from `point_start` to `point_end` (world points); null without a template.
    SplashSolo* CreatSplash(Vec3 point_start, Vec3 point_end);
    /// Takes a landed splash back: hidden and on top of the stack.
    void Stack_Push(SplashSolo* splash);

    void Start() override;

private:
    SplashSolo* Pop();
};
