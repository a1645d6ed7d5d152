#include "frame/LevelLoad.h"

#include <algorithm>

#include "platform/core/World.h"
#include "platform/data/Reflection.h"
#include "platform/prefs/Prefs.h"

REGISTER_COMPONENT(LevelLoad)
void LevelLoad::Reflect(TypeBuilder<LevelLoad>& t) {
    t.Method("LoadNextLevel", &LevelLoad::LoadNextLevel);
}

void LevelLoad::Awake() {
    CurrentLevel = Prefs::GetInt(LevelKey, 0);
    SceneKey = "_" + std::to_string(CurrentLevel);
}

void LevelLoad::Start() {
    if (SceneManager::ActiveSceneIndex() != 0) return;
    SceneManager::LoadScene(1);
    SceneManager::DontDestroyOnLoad(gameObject());
}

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
