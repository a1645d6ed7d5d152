#pragma once
// Scene-building helpers for the physics component tests, and a behaviour that records
// every physics message its object gets.
#include <string>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/GameObject.h"
#include "platform/core/Layers.h"
#include "platform/core/Time.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsService.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "support/EngineTest.h"

// Lines "<object>: enter <other>", "stay", "exit", "hit", in delivery order; a destroyed
// other side reads "<gone>".
std::vector<std::string>& EventLog();

class EventRecorder : public Behaviour {
    COFFEE_COMPONENT(EventRecorder, Behaviour)
    bool logStays = true;
    std::vector<Collision> hits;  ///< copies of every collision, for their contacts
    void OnTriggerEnter(Collider* other) override { Note("enter", other); }
    void OnTriggerStay(Collider* other) override {
        if (logStays) Note("stay", other);
    }
    void OnTriggerExit(Collider* other) override { Note("exit", other); }
    void OnCollisionEnter(const Collision& c) override {
        hits.push_back(c);
        Note("hit", c.collider);
    }

private:
    void Note(const char* what, Collider* other);
};

class PhysicsSceneTest : public EngineTest {
protected:

    void SetUp() override {
        EngineTest::SetUp();
        Layers::Reset();
        // One physics step per frame, so counts of stays read as counts of frames.
        Time::SetFixedDeltaTime(kDt);
        EventLog().clear();
    }
    void TearDown() override {
        EngineTest::TearDown();
        Layers::Reset();
    }

    static std::vector<std::string> TakeLog() {
        std::vector<std::string> out;
        out.swap(EventLog());
        return out;
    }
    // The lines one object heard, in order. Within a step the two sides of a pair are told
    // in the server's handle order, which tests do not pin down.
    static std::vector<std::string> Heard(const std::vector<std::string>& log, const std::string& object) {
        std::vector<std::string> out;
        for (const auto& l : log)
            if (l.rfind(object + ": ", 0) == 0) out.push_back(l);
        return out;
    }
    static int Count(const std::string& line) {
        int n = 0;
        for (const auto& l : EventLog()) n += l == line;
        return n;
    }

    // A 40 x 40 m static floor whose top is at y = 0.
    static GameObject* Floor() {
        GameObject* go = GameObject::Create("Floor");
        go->transform()->SetPosition({0, -0.5f, 0});
        go->AddComponent<BoxCollider>()->size = {40, 1, 40};
        return go;
    }
    static GameObject* Object(const std::string& name, Vec3 at, Transform* parent = nullptr) {
        GameObject* go = GameObject::CreateDetached(name);
        go->transform()->SetLocalPosition(at);
        World::Place(go, parent);
        return go;
    }
    // Fields are set before the collider joins the world, as the loader does it.
    template <class C>
    static C* Add(GameObject* go, bool trigger = false) {
        go->SetActive(false);
        C* c = go->AddComponent<C>();
        c->isTrigger = trigger;
        go->SetActive(true);
        return c;
    }
    static BoxCollider* AddBox(GameObject* go, Vec3 size, bool trigger = false) {
        go->SetActive(false);
        auto* c = go->AddComponent<BoxCollider>();
        c->size = size;
        c->isTrigger = trigger;
        go->SetActive(true);
        return c;
    }
    static SphereCollider* AddSphere(GameObject* go, float radius, bool trigger = false) {
        go->SetActive(false);
        auto* c = go->AddComponent<SphereCollider>();
        c->radius = radius;
        c->isTrigger = trigger;
        go->SetActive(true);
        return c;
    }
    static Rigidbody* AddBody(GameObject* go, bool kinematic = false, float mass = 1.0f) {
        auto* rb = go->AddComponent<Rigidbody>();
        rb->isKinematic = kinematic;
        rb->mass = mass;
        return rb;
    }
    static EventRecorder* Record(GameObject* go) { return go->AddComponent<EventRecorder>(); }
    // A static trigger box that records what enters it.
    static GameObject* Area(const std::string& name, Vec3 at, Vec3 size) {
        GameObject* go = Object(name, at);
        AddBox(go, size, true);
        Record(go);
        return go;
    }
    // A carried item: kinematic Rigidbody and a box, recording.
    static GameObject* Item(const std::string& name, Vec3 at, Transform* parent = nullptr) {
        GameObject* go = Object(name, at, parent);
        AddBody(go, true);
        AddBox(go, {0.3f, 0.3f, 0.3f});
        Record(go);
        return go;
    }
    static Vec3 Pos(GameObject* go) { return go->transform()->Position(); }
};
