/*
 * Keeps idle splashes on a stack and sends one out for each request, cloning the template only
 * when the stack has none left. A splash goes from Pop to SetData, flies by itself and comes back
 * through Stack_Push when it lands. While in flight it is off the stack, so overlapping requests
 * get different splashes.
 */
#include "ui/SplashManager.h"

#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/data/Levels.h"
#include "platform/data/Reflection.h"
#include "ui/SplashSolo.h"

REGISTER_COMPONENT(SplashManager)
void SplashManager::Reflect(TypeBuilder<SplashManager>& t) {
    t.Field("splashSolo", &SplashManager::splashSolo)
        .Field("dummyStart", &SplashManager::dummyStart)
        .Field("dummyEnd", &SplashManager::dummyEnd);
    t.Validate([](SplashManager& m, ReadContext& ctx) {
        if (!m.splashSolo) ctx.Problem("'" + m.Name() + "' (SplashManager): needs splashSolo, the splash template");
    });
}

void SplashManager::Start() {
    if (dummyStart) dummyStart->SetActive(false);
    if (dummyEnd) dummyEnd->SetActive(false);
}

// Null entries are dropped from the top until a live splash or an empty stack is reached.
SplashSolo* SplashManager::Pop() {
    while (!splash_stack.empty() && !splash_stack.back()) splash_stack.pop_back();
    if (splash_stack.empty()) {
        if (!splashSolo) {
            Log::Error("'" + gameObject()->Path() + "' (SplashManager): no splashSolo template; no splash flies");
            return nullptr;
        }
        // Made hidden, so it enters the world without a frame at its template's place.
        GameObject* copy = CloneDetached(splashSolo->gameObject());
        copy->SetActive(false);
        World::Place(copy, transform());
        copy->SetName("choice_" + std::to_string(transform()->ChildCount()));
        copy->transform()->SetLocalScale(Vec3::One());
        // The new copy goes through the stack as well, so the lines below serve both cases.
        splash_stack.push_back(copy->GetComponent<SplashSolo>());
    }
    SplashSolo* top = splash_stack.back().Get();
    splash_stack.pop_back();
    return top;
}

SplashSolo* SplashManager::CreatSplash(Vec3 point_start, Vec3 point_end) {
    SplashSolo* splash = Pop();
    if (splash) splash->SetData(this, point_start, point_end);
    return splash;
}

void SplashManager::Stack_Push(SplashSolo* splash) {
    if (!splash) return;
    // Hiding it also ends its updates, which would otherwise go on past the end of the flight and
    // push it again.
    splash->gameObject()->SetActive(false);
    splash_stack.push_back(splash);
}
