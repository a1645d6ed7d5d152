#pragma once
// The level number, the boot sequence into the gameplay scene, and the three save events
// every stateful object writes its state through. Besides focus loss and quit, the boot
// scene's LevelLoad raises the save events every `autosaveInterval` seconds of game time
// (settings.json), so a game that is killed loses only the last few seconds.
#include <string>

#include "platform/core/Behaviour.h"
#include "platform/core/Event.h"

class LevelLoad : public Behaviour {
    COFFEE_COMPONENT(LevelLoad, Behaviour)

    static inline int CurrentLevel = 0;  ///< 0 for a new player, never above kMaxLevel
    // Temporary save: focus loss and quit.
    static inline Event<> OnSaveData;
    // Permanent save: focus loss, quit, and once inside LoadNextLevel after the wipe.
    static inline Event<> OnPermanantSaveData;
    // Raised once at the start of LoadNextLevel, before the wipe.
    static inline Event<> OnSceneChange;
    static inline const std::string LevelKey = "Level_";
    // "_" + CurrentLevel, computed when the object is created; for level-specific keys.
    static inline std::string SceneKey = "_0";
    static constexpr int kMaxLevel = 7;

    void Awake() override;
    void Start() override;
    void OnApplicationFocus(bool focus) override;
    void OnApplicationQuit() override;
    // The focus-loss save, on the autosave clock; its writes go out with the frame's commit.
    void Autosave();

    // Advances the level: wipes the store but for the permanent state, reloads scene 1.
    static void LoadNextLevel();
    // Every save event now, so the frame's commit holds one whole batch (a purchase saves
    // through it, so its flag never reaches the store without the wallet that paid).
    static void RaiseSaveEvents();
};
