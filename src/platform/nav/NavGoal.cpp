/*
 * Hands a fixed target to the object's NavAgent in Start, then polls that agent in Update until it
 * has come to rest near its goal, which is logged once.
 */
#include "platform/nav/NavGoal.h"

#include <cstdio>

#include "platform/core/Log.h"
#include "platform/data/Reflection.h"
#include "platform/nav/NavAgent.h"

REGISTER_COMPONENT(NavGoal)

void NavGoal::Reflect(TypeBuilder<NavGoal>& t) { t.Field("target", &NavGoal::target); }

void NavGoal::Start() {
    NavAgent* agent = GetComponent<NavAgent>();
    if (!agent) {
        Log::Error("nav: the NavGoal of '" + gameObject()->Path() + "' needs a NavAgent on its object");
        return;
    }
    agent->SetDestination(target);
}

void NavGoal::Update() {
    const NavAgent* agent = GetComponent<NavAgent>();
    if (arrived_ || !agent || !agent->hasPath() || agent->pathPending()) return;
    // Rest alone is not enough, since a stopped agent also has zero velocity far from its goal.
    // With a stoppingDistance of 0 the limit is 0.05 m.
    if (agent->velocity() != Vec3::Zero() ||
        agent->remainingDistance() > agent->stoppingDistance + NavServer::kArriveTolerance)
        return;
    arrived_ = true;
    const Vec3 p = transform()->Position();
    char text[160];
    std::snprintf(text, sizeof text, "'%s' arrived at (%.2f, %.2f, %.2f)",
                  gameObject()->Path().c_str(), double(p.x), double(p.y), double(p.z));
    Log::Info(text);
}
