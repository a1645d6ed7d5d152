#pragma once
// A HUD with a wallet on a canvas, a main camera looking down +z, an icon template and a
// note template, on a fresh phone and an empty store.
#include <memory>
#include <vector>

#include "customers/Cash.h"
#include "customers/Collectible_UI.h"
#include "customers/UIManager.h"
#include "frame/LevelLoad.h"
#include "frame/Pool.h"
#include "platform/anim/AnimationClip.h"
#include "platform/anim/ClipPlayer.h"
#include "platform/core/Random.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "ui/HapticsFixture.h"

// Counts the plays of a clip through its event at time 0.
class PlayCounter : public Behaviour {
    COFFEE_COMPONENT(PlayCounter, Behaviour)
    int plays = 0;
    void Played() { ++plays; }
};

class WalletTest : public HapticsFixture {
protected:
    static constexpr float kIconTime = 0.5f;  // 30 frames

    UIManager* hud = nullptr;
    Text* coinText = nullptr;
    RectTransform* collectPoint = nullptr;
    ClipPlayer* counterAnim = nullptr;
    PlayCounter* counterPlays = nullptr;
    GameObject* startMenu = nullptr;
    GameObject* gameMenu = nullptr;
    Camera* camera = nullptr;
    Collectible_UI* iconTemplate = nullptr;
    std::vector<GameObject*> templates;
    std::vector<std::unique_ptr<AnimationClip>> clips;

    void SetUp() override {
        HapticsFixture::SetUp();
        Input::Reset();
        Pool::InitPool();
        Random::Seed(11);
        LevelLoad::OnSaveData.Clear();
        LevelLoad::OnPermanantSaveData.Clear();
        UIManager::OnCashUpdate.Clear();
        UIManager::Instance = nullptr;
        Phone(33);
    }
    void TearDown() override {
        HapticsFixture::TearDown();
        Input::Reset();
        Pool::InitPool();
        LevelLoad::OnSaveData.Clear();
        LevelLoad::OnPermanantSaveData.Clear();
        UIManager::OnCashUpdate.Clear();
        for (GameObject* t : templates) GameObject::DestroyImmediate(t);
    }

    static int Pulses() {
        int n = 0;
        for (const VibratorCall& c : AndroidDevice::VibratorCalls()) n += c.method == "vibrate" ? 1 : 0;
        return n;
    }

    void MakeCamera() {
        GameObject* go = GameObject::Create("Main Camera");
        go->SetTag("MainCamera");
        camera = go->AddComponent<Camera>();
    }

    Collectible_UI* MakeIconTemplate(float moveTime = kIconTime, Vec2 curveRange = {0, 0}) {
        GameObject* go = GameObject::CreateDetached("Cash_UI");
        templates.push_back(go);
        go->AddComponent<RectTransform>()->sizeDelta = {60, 60};
        auto* icon = go->AddComponent<Collectible_UI>();
        icon->MoveTime = moveTime;
        icon->CurveRange = curveRange;
        icon->MoveCurve = Curve::Linear(0, 0, 1, 1);
        return icon;
    }

    Cash* MakeNoteTemplate(float duration = 0.25f, float curve = 2.0f) {
        GameObject* go = GameObject::CreateDetached("CashNote");
        templates.push_back(go);
        auto* note = go->AddComponent<Cash>();
        note->TrasnferDuration = duration;
        note->CurveAmount = curve;
        return note;
    }

    // The HUD as level data lays it out: the wallet on the canvas root, the counter's label
    // and landing point pinned to the top-left corner, start and in-play menus below it.
    UIManager* MakeHud(bool withCamera = true) {
        if (withCamera) MakeCamera();
        iconTemplate = MakeIconTemplate();
        clips.push_back(std::make_unique<AnimationClip>());
        AnimationClip& bump = *clips.back();
        bump.SetName("CashBump");
        bump.length = 0.2f;
        bump.events.push_back(ClipEvent{0.0f, "Played", Value(), {}});
        bump.Prepare();

        GameObject* root = GameObject::Create("HUD");
        root->SetActive(false);  // wired up before it wakes, as the loader does
        auto* canvas = root->AddComponent<Canvas>();
        canvas->referenceResolution = {1080, 1920};

        GameObject* point = GameObject::Create("CashIcon", root->transform());
        collectPoint = point->AddComponent<RectTransform>();
        collectPoint->anchorMin = collectPoint->anchorMax = {0, 1};
        collectPoint->anchoredPosition = {100, -80};
        counterAnim = point->AddComponent<ClipPlayer>();
        counterAnim->playAutomatically = false;
        counterAnim->defaultClip = &bump;
        counterPlays = point->AddComponent<PlayCounter>();

        GameObject* label = GameObject::Create("CashText", root->transform());
        label->AddComponent<RectTransform>();
        coinText = label->AddComponent<Text>();

        startMenu = GameObject::Create("StartMenu", root->transform());
        gameMenu = GameObject::Create("GameMenu", root->transform());

        hud = root->AddComponent<UIManager>();
        hud->Cash_UI = iconTemplate;
        hud->CashCollectPoint = point->transform();
        hud->Coin_txt = coinText;
        hud->CashCollect_anim = counterAnim;
        hud->StartMenu = startMenu;
        hud->GameMenu = gameMenu;
        root->SetActive(true);
        Frames(1);  // Start
        return hud;
    }

    // Where a canvas of the default 540x960 window puts the top-left landing point, in
    // canvas units from the centre (the canvas is 1080x1920 units).
    static Vec3 CollectPointFromCentre() { return {-540 + 100, 960 - 80, 0}; }
};
