/*
 * Keeps a list of handles to enabled drivers and advances them in the order they joined. Handles
 * rather than pointers let the walk notice a driver destroyed by an earlier one's callbacks. While
 * the walk runs the list may grow at its end but does not shrink, which keeps the indexes valid.
 */
#include "platform/anim/AnimationService.h"

#include <algorithm>

#include "platform/anim/AnimationDriver.h"

AnimationService& AnimationService::Instance() {
    static AnimationService s;
    return s;
}

void AnimationService::Add(AnimationDriver* driver) {
    World::AddService(this);  // a no-op once it is in
    Handle h = driver->GetHandle();
    if (std::find(drivers_.begin(), drivers_.end(), h) == drivers_.end()) drivers_.push_back(h);
}

void AnimationService::Remove(AnimationDriver* driver) {
    auto it = std::find(drivers_.begin(), drivers_.end(), driver->GetHandle());
    if (it == drivers_.end()) return;
    // Erasing here would shift the next driver into this place and the walk would skip it.
    if (walking_) *it = Handle{};
    else drivers_.erase(it);
}

size_t AnimationService::Count() const {
    size_t n = 0;
    for (Handle h : drivers_)
        if (Object::IsAlive(h)) ++n;
    return n;
}

void AnimationService::PreLateUpdate(float dt) {
    walking_ = true;
    // Components enabled while walking (an event, an active-flag track) start next frame.
    const size_t n = drivers_.size();
    for (size_t i = 0; i < n; ++i) {
        auto* d = static_cast<AnimationDriver*>(Object::Resolve(drivers_[i]));
        if (d && d->IsActiveAndEnabled()) d->Advance(dt);
    }
    walking_ = false;
    // Clears the holes left by Remove along with the handles of destroyed drivers.
    drivers_.erase(std::remove_if(drivers_.begin(), drivers_.end(), [](Handle h) { return !Object::IsAlive(h); }),
                   drivers_.end());
}
