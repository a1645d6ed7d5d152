#pragma once
// Shared by the animation tests: a behaviour that records the clip events it receives,
// assets built from JSON text (the same readers level files go through), and a small
// animated object.
#include <memory>
#include <string>
#include <vector>

#include "platform/anim/AnimationClip.h"
#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorController.h"
#include "platform/anim/ClipPlayer.h"
#include "platform/core/Behaviour.h"
#include "platform/core/Time.h"
#include "support/EngineTest.h"

// Records "Method arg@frame" for every call, the frame being Time::FrameCount().
class Listener : public Behaviour {
    COFFEE_COMPONENT(Listener, Behaviour)
    std::vector<std::string> calls;
    void Ring() { Note("Ring"); }
    void Count(int n) { Note("Count " + std::to_string(n)); }
    void Weigh(float w);
    void Say(const std::string& s) { Note("Say " + s); }
    // Deactivates its own object, as a "disappear" event would.
    void Hide() {
        Note("Hide");
        gameObject()->SetActive(false);
    }
    // Destroys its own object at once, in the middle of the player's event list.
    void Vanish() {
        Note("Vanish");
        GameObject::DestroyImmediate(gameObject());
    }
    void Note(const std::string& what) { calls.push_back(what + "@" + std::to_string(Time::FrameCount())); }
};

class AnimTest : public EngineTest {
protected:
    void TearDown() override {
        EngineTest::TearDown();
        assets.clear();
    }

    // Reads an asset of type A from `json` (its "name" included); the test fails on any
    // problem. Links {"asset": name} find assets loaded before.
    template <class A>
    A* Load(const std::string& json) {
        std::vector<std::string> problems;
        A* a = LoadWithProblems<A>(json, problems);
        for (const auto& p : problems) ADD_FAILURE() << p;
        return a;
    }
    template <class A>
    A* LoadWithProblems(const std::string& json, std::vector<std::string>& problems) {
        Value v;
        std::string error;
        if (!Value::ParseJson(json, v, error)) {
            problems.push_back("bad JSON in the test: " + error);
            return nullptr;
        }
        auto a = std::make_unique<A>();
        a->SetName(v["name"].AsString());
        ReadContext ctx;
        ctx.file = "test.json";
        ctx.resolveAsset = [this](const std::string& name) -> Object* { return Find(name); };
        A::StaticType().ReadFields(a.get(), v, ctx, {"type", "name"});
        for (const TypeInfo* t = &A::StaticType(); t; t = t->base)  // as the loader does
            if (t->validate) t->validate(a.get(), ctx);
        a->OnLoaded();
        problems = ctx.problems;
        A* raw = a.get();
        assets.push_back(std::move(a));
        return raw;
    }
    Asset* Find(const std::string& name) {
        for (auto& a : assets)
            if (a->Name() == name) return a.get();
        return nullptr;
    }

    // A detached "Bot" with children by path ("Body", "Body/Arm") and a Listener; the
    // test adds its animation component and then Place()s it.
    GameObject* MakeBot(const std::vector<std::string>& childPaths) {
        GameObject* bot = GameObject::CreateDetached("Bot");
        for (const auto& path : childPaths) {
            auto slash = path.rfind('/');
            Transform* parent = slash == std::string::npos ? bot->transform() : bot->transform()->Find(path.substr(0, slash));
            GameObject* child = GameObject::CreateDetached(slash == std::string::npos ? path : path.substr(slash + 1));
            child->transform()->SetParent(parent, false);
        }
        listener = bot->AddComponent<Listener>();
        return bot;
    }
    static Transform* Node(GameObject* root, const std::string& path) { return root->transform()->Find(path); }

    std::vector<std::unique_ptr<Asset>> assets;
    Listener* listener = nullptr;
};
