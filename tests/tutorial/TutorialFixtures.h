#pragma once
// What the tutorial tests share: a recorder of a step's two events, the player as the level
// builds it (beans on the back, cups in the hands), and the tutorial with its line and its
// sliced ground marker.
#include <string>
#include <vector>

#include "items/CarryData_Column.h"
#include "items/CarryData_Line.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/SpriteRenderer.h"
#include "player/PlayerController.h"
#include "tutorial/TutorialManager.h"

// Lines "start" and "complete" as a step raises its events.
class StepRecorder : public Behaviour {
public:
    std::vector<std::string> lines;
    void Listen(ITutorialTarget& step) {
        step.OnTutorialStart.Add(this, &StepRecorder::Started);
        step.OnTutorialComplete.Add(this, &StepRecorder::Completed);
    }
    void Started() { lines.push_back("start"); }
    void Completed() { lines.push_back("complete"); }
    static StepRecorder* On(ITutorialTarget& step) {
        auto* recorder = GameObject::Create("StepRecorder")->AddComponent<StepRecorder>();
        recorder->Listen(step);
        return recorder;
    }
};

// The player at `at`: a kinematic body with a box volume, six beans' room on the back and
// four cups' in the hands.
inline PlayerController* MakeTutorialPlayer(Vec3 at) {
    GameObject* root = GameObject::Create("Player");
    root->SetActive(false);  // woken once it is wired, as the loader does it
    root->SetTag("Player");
    root->transform()->SetPosition(at);
    root->AddComponent<Rigidbody>()->isKinematic = true;
    root->AddComponent<BoxCollider>()->size = {0.6f, 1.8f, 0.6f};
    auto* back = GameObject::Create("Back", root->transform())->AddComponent<CarryData_Column>();
    back->CarryType = ItemCarryType::Back;
    back->ColumnCount = 3;
    back->CapacityLevels = {6};
    auto* hand = GameObject::Create("Hand", root->transform())->AddComponent<CarryData_Line>();
    hand->CarryType = ItemCarryType::Hand;
    hand->ColumnMax = 4;
    hand->CapacityLevels = {4};
    auto* player = root->AddComponent<PlayerController>();
    player->RawCarryDatas = {back, hand};
    root->SetActive(true);
    return player;
}

struct Tutorial {
    TutorialManager* manager = nullptr;
    LineRenderer* line = nullptr;
    SpriteRenderer* marker = nullptr;

    bool Shown() const { return line->Enabled() && marker->gameObject()->ActiveSelf(); }
    bool Hidden() const { return !line->Enabled() && !marker->gameObject()->ActiveSelf(); }
};

// The tutorial over `targets` (nullptr entries are empty ones), created now: it prepares its
// steps at once and targets the first on the next frame. The line and the marker start out
// shown, as a designer may leave them.
inline Tutorial MakeTutorial(const std::vector<Behaviour*>& targets, bool show = true) {
    Tutorial t;
    GameObject* line = GameObject::Create("TutorialLine");
    t.line = line->AddComponent<LineRenderer>();
    t.line->startWidth = t.line->endWidth = 0.15f;
    GameObject* marker = GameObject::Create("TutorialMarker");
    marker->transform()->SetEulerAngles({90, 0, 0});  // lying on the ground
    t.marker = marker->AddComponent<SpriteRenderer>();
    t.marker->sprite = Sprite{"rounded_rect_outline"};
    t.marker->sliced = true;
    GameObject* go = GameObject::CreateDetached("Tutorial");
    t.manager = go->AddComponent<TutorialManager>();
    t.manager->ShowTutorial = show;
    for (Behaviour* b : targets) t.manager->TutorialTargets.push_back(b);
    t.manager->ArrowLine = t.line;
    t.manager->AreaObject = t.marker;
    World::Place(go);
    return t;
}

// The tutorial's keys and flag as a fresh level has them.
inline void ForgetTutorial() {
    TutorialManager::IsInTutorial = false;
    PlayerController::Instance = nullptr;
}
