#include "frame/LevelLoad.h"

#include <algorithm>
#include <limits>

#include "customers/UIManager.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/data/Levels.h"
#include "platform/data/Reflection.h"
#include "platform/prefs/Prefs.h"

REGISTER_COMPONENT(LevelLoad)
void LevelLoad::Reflect(TypeBuilder<LevelLoad>& t) {
    t.Method("LoadNextLevel", &LevelLoad::LoadNextLevel);
    t.Method("Autosave", &LevelLoad::Autosave);
    // It loads the gameplay scene: a level without one would start into nothing.
    t.Validate([](LevelLoad& l, ReadContext& ctx) {
        const size_t scenes = Levels::Settings().scenes.size();
        if (scenes < 2)
            ctx.Problem("'" + l.Name() + "' (LevelLoad) loads scene 1, the gameplay scene, but settings.json lists " +
                        std::to_string(scenes) + " scene" + (scenes == 1 ? "" : "s"));
    });
}

namespace {
// A stored value outside what the game can have written is damage (a hand edit, a broken
// disk): it is said once and read as the nearest value the game could have written.
int StoredWithin(const std::string& key, int lo, int hi, const char* what) {
    const int stored = Prefs::GetInt(key, lo);
    const int value = std::clamp(stored, lo, hi);
    if (value != stored) {
        Log::Error("prefs: \"" + key + "\" holds " + std::to_string(stored) + ", " + what + "; read as " +
                   std::to_string(value));
        Prefs::SetInt(key, value);
    }
    return value;
}
}  // namespace

void LevelLoad::Awake() {
    CurrentLevel = StoredWithin(LevelKey, 0, kMaxLevel, "not a level number");
    SceneKey = "_" + std::to_string(CurrentLevel);
    // Read before any object of the gameplay scene starts and reads it.
    if (Prefs::HasKey(UIManager::CashKey))
        StoredWithin(UIManager::CashKey, 0, std::numeric_limits<int>::max(), "a negative wallet");
}

void LevelLoad::Start() {
    if (SceneManager::ActiveSceneIndex() != 0) return;
    SceneManager::LoadScene(1);
    SceneManager::DontDestroyOnLoad(gameObject());
    const float every = Levels::Settings().autosaveInterval;
    InvokeRepeating("Autosave", every, every);
}

void LevelLoad::Autosave() { RaiseSaveEvents(); }

void LevelLoad::RaiseSaveEvents() {
    // Temporary state first, then the permanent state; an event without subscribers is
    // not raised at all.
    if (!OnSaveData.Empty()) OnSaveData.Raise();
    if (!OnPermanantSaveData.Empty()) OnPermanantSaveData.Raise();
}

void LevelLoad::OnApplicationFocus(bool focus) {
    if (!focus) RaiseSaveEvents();
}

void LevelLoad::OnApplicationQuit() { RaiseSaveEvents(); }

void LevelLoad::LoadNextLevel() {
    if (!OnSceneChange.Empty()) OnSceneChange.Raise();
    OnSceneChange.Clear();
    Prefs::DeleteAll();
    if (!OnPermanantSaveData.Empty()) OnPermanantSaveData.Raise();
    CurrentLevel = std::min(CurrentLevel + 1, kMaxLevel);
    OnSaveData.Clear();
    OnPermanantSaveData.Clear();
    Prefs::SetInt(LevelKey, CurrentLevel);
    SceneManager::LoadScene(1);
}
