/*
 * Draws guide markers for cash areas and switches a piece of land by hand. Start builds one ball
 * per area and a line to each area it connects to, all under one "Guides" node; LateUpdate then
 * recolours the balls each frame. Positions and line colours are taken once in Start, so only the
 * ball colours follow the running level.
 */
#include "spending/TileAssistance.h"

#include "platform/data/Reflection.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/MeshRenderer.h"
#include "spending/CashArea.h"

namespace {
constexpr float kMarkerRadius = 0.5f;    // metres
constexpr float kArrowReach = 0.9f;      // share of the way to a connected area
constexpr float kArrowWidth = 0.06f;     // metres
constexpr Color kOpen{1.0f, 0.85f, 0.1f};
constexpr Color kClosed{0.55f, 0.55f, 0.55f};
}  // namespace

REGISTER_COMPONENT(TileAssistance)
void TileAssistance::Reflect(TypeBuilder<TileAssistance>& t) {
    t.Field("CashAreas", &TileAssistance::CashAreas)
        .Field("Land", &TileAssistance::Land)
        .Field("DrawGuides", &TileAssistance::DrawGuides);
    // Two methods whose names differ only in case: ActivateLand sets the state it is given,
    // activateLand flips the current one.
    t.Method("ActivateLand", &TileAssistance::ActivateLand).Method("activateLand", &TileAssistance::activateLand);
}

void TileAssistance::ActivateLand(bool Active) {
    if (Land) Land->SetActive(Active);
}

void TileAssistance::activateLand() {
    if (Land) Land->SetActive(!Land->ActiveSelf());
}

void TileAssistance::Start() {
    markers_.clear();
    if (!DrawGuides) return;
    GameObject* guides = GameObject::Create("Guides", transform());
    for (const auto& area : CashAreas) {
        if (!area) {
            // An empty link still takes a place, because LateUpdate pairs markers_[i] with
            // CashAreas[i]; skipping it would shift every later colour by one.
            markers_.push_back(nullptr);
            continue;
        }
        const Vec3 from = area->transform()->Position();
        GameObject* ball = GameObject::Create(area->Name() + " marker", guides->transform());
        ball->transform()->SetPosition(from);
        // Scale works on the diameter, hence twice the radius: 2 * 0.5 = 1.
        ball->transform()->SetLocalScale(Vec3::One() * (2 * kMarkerRadius));
        auto* look = ball->AddComponent<MeshRenderer>();
        look->mesh = PrimitiveMesh::Sphere;
        look->unlit = true;
        look->castShadows = false;
        markers_.push_back(look);
        for (const auto& next : area->ConnectedAreas) {
            if (!next) continue;
            auto* arrow = GameObject::Create(area->Name() + " to " + next->Name(), guides->transform())
                              ->AddComponent<LineRenderer>();
            // Stops short of the target's ball: from x = 0 to an area at x = 10, the line ends at
            // x = 9.
            arrow->SetPositions({from, Vec3::Lerp(from, next->transform()->Position(), kArrowReach)});
            arrow->startWidth = kArrowWidth;
            // Tapers to a point, which shows the direction of the link.
            arrow->endWidth = 0;
            arrow->startColor = arrow->endColor = kOpen;
        }
    }
    // Colours the balls now, so they do not wait for the first regular LateUpdate.
    LateUpdate();
}

void TileAssistance::LateUpdate() {
    // Without DrawGuides markers_ is empty and the loop does nothing. The second bound covers a
    // CashAreas list that became shorter after Start.
    for (size_t i = 0; i < markers_.size() && i < CashAreas.size(); ++i)
        if (MeshRenderer* look = markers_[i].Get())
            look->color = CashAreas[i] && CashAreas[i]->gameObject()->ActiveInHierarchy() ? kOpen : kClosed;
}
