#pragma once
// Cash piles built in code on top of the wallet fixture: a floating-label template whose
// clip sends it back to its pool, piles with their trigger volume, a floor, and a player
// body that walks in and out of volumes (one physics step a frame).
#include <memory>
#include <string>
#include <vector>

#include "customers/CashStack.h"
#include "customers/MoneyPopUp.h"
#include "customers/WalletFixture.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/TextLabel3D.h"
#include "support/VecExpect.h"

// A pile that counts how often an emptying found it empty.
class CountingPile : public CashStack {
    COFFEE_COMPONENT(CountingPile, CashStack)
    int fullDepletes = 0;
    void FullDeplete() override { ++fullDepletes; }
};

struct PileShape {
    std::string name = "Pile";
    Vec3 position;
    Vec3Int cells{2, 3, 2};
    Vec3 size{0.5f, 0.1f, 0.3f};
    float rate = 0.1f;  // seconds between two notes: 6 frames
};

class PileTest : public WalletTest {
protected:
    static constexpr float kLabelLife = 2.0f;  // seconds before a label goes back to its pool
    MoneyPopUp* popupTemplate = nullptr;
    Cash* noteTemplate = nullptr;

    void SetUp() override {
        WalletTest::SetUp();
        Time::SetFixedDeltaTime(kDt);
        popupTemplate = MakePopUpTemplate(kLabelLife);
        noteTemplate = MakeNoteTemplate(0.25f, 1.0f);
    }

    // A label that rises for `life` seconds and then sends itself back (its clip's last event).
    MoneyPopUp* MakePopUpTemplate(float life) {
        clips.push_back(std::make_unique<AnimationClip>());
        AnimationClip& rise = *clips.back();
        rise.SetName("MoneyPopUp_Rise");
        rise.length = life;
        rise.events.push_back(ClipEvent{life, "Deactive", Value(), {}});
        rise.Prepare();
        GameObject* go = GameObject::CreateDetached("MoneyPopUp");
        templates.push_back(go);
        auto* popup = go->AddComponent<MoneyPopUp>();
        GameObject* label = GameObject::CreateDetached("Label");
        label->transform()->SetParent(go->transform(), false);
        popup->Amount_txt = label->AddComponent<TextLabel3D>();
        auto* anim = go->AddComponent<ClipPlayer>();
        anim->playAutomatically = false;
        anim->defaultClip = &rise;
        return popup;
    }

    // A pile on the floor whose trigger volume covers its footprint, wired before it wakes.
    template <class T = CountingPile>
    T* MakePile(const PileShape& shape = {}) {
        GameObject* go = GameObject::Create(shape.name);
        go->SetActive(false);
        go->transform()->SetPosition(shape.position);
        auto* volume = go->AddComponent<BoxCollider>();
        volume->isTrigger = true;
        const Vec3 extent{shape.size.x * float(shape.cells.x), 1.0f, shape.size.z * float(shape.cells.z)};
        volume->size = extent;
        volume->center = {extent.x / 2, 0.5f, -extent.z / 2};
        T* pile = go->AddComponent<T>();
        pile->CellsCount = shape.cells;
        pile->Size = shape.size;
        pile->DepleteRate = shape.rate;
        pile->PopUp = popupTemplate;
        go->SetActive(true);
        return pile;
    }

    // What a paying customer does: a note flies to the pile's next slot and is on the pile
    // from the throw on.
    Cash* Throw(CashStack* pile, int value, Vec3 from = {0, 1.5f, -3}) {
        Cash* note = noteTemplate->Create(from, pile->GetPos(), value, {});
        pile->AddCash(note);
        return note;
    }

    // A kinematic body with a box volume, tagged as asked, standing at `at`.
    static GameObject* Walker(Vec3 at, const std::string& tag = "Player") {
        GameObject* go = GameObject::Create(tag == "Player" ? "Player" : "Walker");
        go->SetTag(tag);
        go->transform()->SetPosition(at);
        go->AddComponent<Rigidbody>()->isKinematic = true;
        go->AddComponent<BoxCollider>()->size = {0.6f, 1.8f, 0.6f};
        return go;
    }

    // Pulses of `ms` milliseconds the phone's motor was asked for.
    static int PulsesOf(int ms) {
        int n = 0;
        for (const VibratorCall& c : AndroidDevice::VibratorCalls())
            n += c.method == "vibrate" && c.Text().find("[" + std::to_string(ms) + "]") != std::string::npos;
        return n;
    }
    static std::vector<MoneyPopUp*> ActiveLabels() { return World::FindObjectsOfType<MoneyPopUp>(); }
};

constexpr float kVecNearTolerance = 1e-4f;  // for EXPECT_VEC_NEAR
