#pragma once
// The real default level headless on the real SQLite store in a temporary folder, with the
// automatic player driving the scripted pointer: launch, play on for a while, quit as a
// player would and launch again on the same store.
#include <filesystem>
#include <string>

#include "customers/UIManager.h"
#include "platform/app/Engine.h"
#include "platform/audio/Audio.h"
#include "platform/core/Random.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/prefs/Prefs.h"
#include "production/Factory.h"
#include "spending/CashArea.h"
#include "support/EngineTest.h"

namespace fs = std::filesystem;

class ShopFixture : public EngineTest {
protected:
    fs::path dir;
    fs::path store;

    void SetUp() override {
        EngineTest::SetUp();
        char t[] = "/tmp/coffee-shop-XXXXXX";
        dir = mkdtemp(t);
        store = dir / "prefs.db";
        Audio::Start(false);
        Engine::SetAutoplay(true);
    }
    void TearDown() override {
        Engine::Shutdown();
        Engine::SetAutoplay(false);
        Audio::Shutdown();
        Input::Reset();
        Prefs::UseMemory();
        EngineTest::TearDown();
        fs::remove_all(dir);
    }
    // A run of the game on the store: the boot scene loads the shop and its objects start.
    void Launch(unsigned seed) {
        Random::Seed(seed);
        Input::Reset();
        Input::SetScreenSize(Input::kDefaultWidth, Input::kDefaultHeight);
        ASSERT_TRUE(Prefs::OpenFile(store.string()));
        ASSERT_TRUE(Engine::Open(COFFEE_SOURCE_LEVELS)) << (Engine::Problems().empty() ? "" : Engine::Problems()[0]);
        ASSERT_TRUE(Engine::Start(0));
        Frames(3);
        ASSERT_NE(UIManager::Instance.Get(), nullptr);
    }
    // Quitting as a player would: the save events run and their writes are committed.
    void QuitGame() {
        Engine::Quit();
        Engine::Shutdown();
        Prefs::UseMemory();
    }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) Engine::Frame(Engine::kHeadlessFrameTime);
    }
    static int Seconds(float s) { return int(s / Engine::kHeadlessFrameTime + 0.5f); }
    // Steps until `done` holds, a second at a time, for at most `limit` seconds of play;
    // the seconds it took, or -1.
    template <class F>
    static float Until(F done, float limit) {
        for (float t = 0; t <= limit; t += 1) {
            if (done()) return t;
            Frames(Seconds(1));
        }
        return -1;
    }

    // The component of that class on the object of that name, shown or hidden.
    template <class T>
    static T* Named(const std::string& name) {
        for (T* c : World::FindObjectsOfType<T>(true))
            if (c->gameObject()->Name() == name) return c;
        return nullptr;
    }
    static CashArea* Area(const char* name) { return Named<CashArea>(name); }
    static Factory* Machine(const char* name) { return Named<Factory>(name); }
    static bool Shown(const char* name) {
        Component* t = Named<Component>(name);
        return t && t->gameObject()->ActiveInHierarchy();
    }
    static int Wallet() { return UIManager::Instance ? UIManager::Instance->CoinAmount : -1; }
    static int StoredInt(const std::string& key) { return Prefs::GetInt(key, -1); }
};
