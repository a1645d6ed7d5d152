/*
 * Turns the fingers or mouse button held this frame into viewport points and matches them with
 * markers. Update keeps a fixed order: it drops destroyed markers, makes copies until the usable
 * ones cover the points, then walks the list once to show, hide or set aside each marker. Markers
 * go with points by position in the list, not by finger, so when an earlier finger lifts, later
 * points can move to other markers.
 */
#include "ui/TouchIndicatorManager.h"

#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/data/Levels.h"
#include "platform/data/Reflection.h"
#include "platform/input/Input.h"
#include "ui/TouchIndicator.h"

REGISTER_COMPONENT(TouchIndicatorManager)
void TouchIndicatorManager::Reflect(TypeBuilder<TouchIndicatorManager>& t) {
    t.Field("touchIndicatorPrefab", &TouchIndicatorManager::touchIndicatorPrefab)
        .Field("useTouch", &TouchIndicatorManager::useTouch);
    t.Validate([](TouchIndicatorManager& m, ReadContext& ctx) {
        if (!m.touchIndicatorPrefab)
            ctx.Problem("'" + m.Name() + "' (TouchIndicatorManager): needs touchIndicatorPrefab, the marker template");
    });
}

std::vector<Vec2> TouchIndicatorManager::CurrentPoints() const {
    std::vector<Vec2> points;
    CurrentPoints(points);
    return points;
}

void TouchIndicatorManager::CurrentPoints(std::vector<Vec2>& points) const {
    const Vec2 screen{float(Input::ScreenWidth()), float(Input::ScreenHeight())};
    // Pixels to fractions: on a 1000 by 500 screen, (250, 250) becomes (0.25, 0.5).
    auto viewport = [&](Vec2 p) { return Vec2{p.x / screen.x, p.y / screen.y}; };
    points.clear();
    if (useTouch) {
        for (const Touch& t : Input::Touches())
            // A finger that lifted this frame is no longer touching.
            if (t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled) points.push_back(viewport(t.position));
    } else if (Input::GetMouseButton(0)) {
        points.push_back(viewport(Input::MousePosition()));
    }
}

int TouchIndicatorManager::UsableCount() const {
    int n = 0;
    for (const auto& m : touchIndicators)
        if (m && m->IsUsable()) ++n;
    return n;
}

TouchIndicator* TouchIndicatorManager::CreateIndicator() {
    if (!touchIndicatorPrefab) {
        // The flag is never cleared, so a manager logs this once although Update tries again on
        // later frames.
        if (!warnedNoPrefab_) Log::Error("'" + gameObject()->Path() + "' (TouchIndicatorManager): no touchIndicatorPrefab; touches show no marker");
        warnedNoPrefab_ = true;
        return nullptr;
    }
    // Hidden before it enters the world, so it does not flash for a frame.
    GameObject* copy = CloneDetached(touchIndicatorPrefab->gameObject());
    copy->SetActive(false);
    World::Place(copy, transform());
    return copy->GetComponent<TouchIndicator>();
}

void TouchIndicatorManager::Update() {
    // Markers destroyed from outside are forgotten.
    std::erase_if(touchIndicators, [](const Ref<TouchIndicator>& m) { return !m; });

    CurrentPoints(points_);
    const std::vector<Vec2>& points = points_;
    // The size is cast to int because the difference can go below zero. With three points and two
    // markers, one of them fading, one is usable and two are made.
    for (int missing = int(points.size()) - UsableCount(); missing > 0; --missing) {
        TouchIndicator* made = CreateIndicator();
        if (!made) break;
        touchIndicators.push_back(made);
    }

    // Usable markers take the points in list order; fading ones go to the back and keep
    // fading, and the same point goes to the next marker.
    size_t k = 0;
    // n counts visits, k the usable markers passed. With [A fading, B, C] and one point, A goes to
    // the back, B takes point 0, C hides, and the list ends as [B, C, A]. Looping until k reached
    // the size would never end while A fades.
    for (size_t n = touchIndicators.size(); n > 0; --n) {
        TouchIndicator* m = touchIndicators[k].Get();
        if (m->IsUsable()) {
            if (k < points.size()) m->Show(points[k]);
            else m->Hide();
            ++k;
        } else {
            touchIndicators.erase(touchIndicators.begin() + long(k));
            touchIndicators.push_back(m);
        }
    }
}
