#pragma once
// Spend areas, cash areas and what they sell, built in code on top of the station fixtures
// (item templates, a catalogue, carriers with a body): a recording target, a building with
// real levels, a floating panel with real tabs, a wallet and a banknote template.
#include <functional>
#include <string>
#include <vector>

#include "customers/Cash.h"
#include "customers/UIManager.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "production/UpgradableBuilding.h"
#include "spending/BuildArea.h"
#include "spending/CashArea.h"
#include "spending/UpgradeArea.h"
#include "stations/StationFixtures.h"
#include "ui/ResourcePanel.h"
#include "ui/Resource_Tab.h"

// Something to sell that writes down what its area tells it.
class SoldLog : public Behaviour, public ISpendable {
public:
    std::vector<std::string> calls;
    void Unlock(bool Active) override { calls.push_back(Active ? "Unlock(true)" : "Unlock(false)"); }
    void JustUnlocked() override { calls.push_back("JustUnlocked"); }
    void Upgrade(bool Active) override { calls.push_back(Active ? "Upgrade(true)" : "Upgrade(false)"); }
};

// A building whose levels mean nothing but themselves: the real level and upgrade-area
// logic, with the levels it was set to written down.
class SteppedBuilding : public UpgradableBuilding {
public:
    std::vector<int> levels;
    void SetLevel(int Level) override { levels.push_back(Level); }
};

inline constexpr const char* kAreaGuid = "5d2c8a41-7e3b-4f90-a1c6-2b8e9d0f3a47";
inline constexpr const char* kOtherAreaGuid = "c3a1f7e2-9b4d-4a6e-8f20-1d5b7c9e0a38";

class SpendTest : public StationsTest {
protected:
    Resource_Tab* tabTmpl = nullptr;
    Cash* noteTmpl = nullptr;
    UIManager* wallet = nullptr;

    void SetUp() override {
        StationsTest::SetUp();
        LevelLoad::OnPermanantSaveData.Clear();
        UIManager::Instance = nullptr;
        UIManager::OnCashUpdate.Clear();
        catalogue->RawData.push_back({ItemType::Cash, ItemCarryType::Hand, nullptr, {"icon_cash"}});
        tabTmpl = MakeTabTemplate();
    }
    void TearDown() override {
        StationsTest::TearDown();
        LevelLoad::OnPermanantSaveData.Clear();
        UIManager::Instance = nullptr;
        UIManager::OnCashUpdate.Clear();
    }

    // A tab as level data writes one: an icon and a number. Detached, so its children do
    // not wake before it is complete.
    Resource_Tab* MakeTabTemplate() {
        GameObject* go = GameObject::CreateDetached("Tab");
        templates.push_back(go);
        go->AddComponent<RectTransform>();
        auto* tab = go->AddComponent<Resource_Tab>();
        tab->ItemData = catalogue.get();
        GameObject* icon = GameObject::CreateDetached("Icon");
        icon->transform()->SetParent(go->transform(), false);
        tab->Icon_img = icon->AddComponent<Image>();
        GameObject* text = GameObject::CreateDetached("Amount");
        text->transform()->SetParent(go->transform(), false);
        tab->Amount_txt = text->AddComponent<Text>();
        return tab;
    }
    // A floating panel under `parent`.
    ResourcePanel* MakePanel(Transform* parent) {
        GameObject* go = GameObject::CreateDetached("Panel");
        go->transform()->SetParent(parent, false);
        go->AddComponent<RectTransform>();
        auto* panel = go->AddComponent<ResourcePanel>();
        panel->Tab_prefab = tabTmpl;
        return panel;
    }
    // What the panel's tab for `type` reads, or "-" when it shows none.
    static std::string Shown(const ResourcePanel* panel, ItemType type) {
        if (!panel->gameObject()->ActiveInHierarchy()) return "-";
        auto it = panel->Tabs.find(type);
        if (it == panel->Tabs.end() || !it->second || !it->second->gameObject()->ActiveInHierarchy()) return "-";
        return it->second->Amount_txt->text;
    }

    // Something to sell, on an object of its own.
    static SoldLog* MakeSold(const std::string& name = "Sold") {
        return GameObject::Create(name)->AddComponent<SoldLog>();
    }

    // An area object at `at` with a 2 x 1 x 2 trigger volume, a collect point 1 m up and,
    // when `panel`, a floating panel; detached until Place. An empty guid leaves it without one.
    template <class A>
    A* MakeArea(Vec3 at, Component* target, SaveMode mode = SaveMode::None, const std::string& guid = kAreaGuid,
                float depleteRate = 0.1f, bool panel = true) {
        GameObject* go = GameObject::CreateDetached(std::string(A::StaticType().name));
        go->transform()->SetPosition(at);
        if (!guid.empty()) go->AddComponent<PersistentId>()->guid = guid;
        auto* volume = go->AddComponent<BoxCollider>();
        volume->isTrigger = true;
        volume->size = {2, 1, 2};
        A* area = go->AddComponent<A>();
        GameObject* point = GameObject::CreateDetached("Collect");
        point->transform()->SetParent(go->transform(), false);
        point->transform()->SetLocalPosition({0, 1, 0});
        if constexpr (std::is_base_of_v<SpendArea, A>) {
            area->saveMode = mode;
            area->DepleteRate = depleteRate;
            area->ResourceCollectPoint = point->transform();
            area->UnlockTarget = target;
            if (panel) area->resourcePanel = MakePanel(go->transform());
        } else {
            area->Target = target;
            area->CollectPoint = point->transform();
            if (panel) area->UIPanel = MakePanel(go->transform());
        }
        return area;
    }

    // A build area that wants `price`, placed (it starts at the next frame).
    BuildArea* PlaceBuildArea(Vec3 at, Component* target, std::vector<RequiredItem> price,
                              SaveMode mode = SaveMode::None, const std::string& guid = kAreaGuid) {
        BuildArea* area = MakeArea<BuildArea>(at, target, mode, guid);
        area->RequiredItems = std::move(price);
        Place(area);
        return area;
    }

    // The wallet, holding `cash` once it has started.
    UIManager* MakeWallet(int cash) {
        Prefs::SetInt(UIManager::CashKey, cash);
        wallet = GameObject::Create("HUD")->AddComponent<UIManager>();
        return wallet;
    }
    // A banknote that flies `duration` seconds.
    Cash* MakeNoteTemplate(float duration = 0.1f) {
        GameObject* go = GameObject::CreateDetached("CashNote");
        templates.push_back(go);
        noteTmpl = go->AddComponent<Cash>();
        noteTmpl->TrasnferDuration = duration;
        noteTmpl->CurveAmount = 1;
        return noteTmpl;
    }

    // Steps frames until `done` holds, at most `limit`; the number of frames stepped.
    static int FramesUntil(const std::function<bool()>& done, int limit = 300) {
        int n = 0;
        while (!done() && n < limit) {
            Frames(1);
            ++n;
        }
        return n;
    }

    // Moves the carrier and gives physics a few steps to notice.
    static void Walk(Carrier* carrier, Vec3 to) {
        carrier->transform()->SetPosition(to);
        Frames(3);
    }
};
