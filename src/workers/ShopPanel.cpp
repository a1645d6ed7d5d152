/*
 * Shows one page of buy buttons at a time and slides the whole panel in and out. InitShop
 * publishes the panel as Instance and sets up the listed buttons, while Start and the tab clicks
 * both go through SelectTab. Closing takes two steps: Open(false) only starts the closing clip,
 * and an event in that clip calls Deactive, which hides the object. The validator therefore looks
 * into the clip for that event.
 */
#include "workers/ShopPanel.h"

#include <algorithm>
#include <set>
#include <utility>

#include "platform/anim/AnimationClip.h"
#include "platform/anim/ClipPlayer.h"
#include "platform/core/Log.h"
#include "platform/data/Reflection.h"
#include "workers/ShopButton_WorkerSpawn.h"

namespace {
// The validator's messages spell these names out again, so a renamed clip has to be changed there
// too.
constexpr const char* kOpenClip = "WorkerPanel_open";
constexpr const char* kCloseClip = "WorkerPanel_close";
}  // namespace

REGISTER_COMPONENT(ShopPanel)
void ShopPanel::Reflect(TypeBuilder<ShopPanel>& t) {
    t.Field("TabSelectImg", &ShopPanel::TabSelectImg)
        .Field("TabDeselectImg", &ShopPanel::TabDeselectImg)
        .Field("Tabs", &ShopPanel::Tabs)
        .Field("AllButtons", &ShopPanel::AllButtons)
        .Field("CurrentPanel", &ShopPanel::CurrentPanel);
    t.Method("InitShop", &ShopPanel::InitShop)
        .Method("SelectTab", &ShopPanel::SelectTab)
        .Method("Open", &ShopPanel::Open)
        .Method("Deactive", &ShopPanel::Deactive);
    t.Validate([](ShopPanel& p, ReadContext& ctx) {
        const std::string who = "'" + p.Name() + "' (ShopPanel): ";
        std::set<std::pair<WorkerType, int>> hires;
        for (size_t i = 0; i < p.AllButtons.size(); ++i) {
            ShopButton* b = p.AllButtons[i].Get();
            if (!b) {
                ctx.Problem(who + "AllButtons[" + std::to_string(i) + "] links no ShopButton");
                continue;
            }
            // Only hire buttons build their key from data, so only they are compared here. The
            // insert fails when the pair of type and index is already in the set, for example a
            // second Cashier 0.
            if (auto* hire = dynamic_cast<ShopButton_WorkerSpawn*>(b))
                if (!hires.insert({hire->Type, hire->WorkerIndex}).second)
                    ctx.Problem(who + "AllButtons[" + std::to_string(i) + "] '" + b->Name() + "' hires " +
                                EnumName(hire->Type) + " " + std::to_string(hire->WorkerIndex) +
                                " like an earlier button: both would keep their purchase under \"" + hire->SaveKey() +
                                "\"");
        }
        for (size_t i = 0; i < p.Tabs.size(); ++i) {
            if (!p.Tabs[i].TabButton) ctx.Problem(who + "Tabs[" + std::to_string(i) + "] needs TabButton");
            if (!p.Tabs[i].Panel) ctx.Problem(who + "Tabs[" + std::to_string(i) + "] needs Panel");
        }
        auto* clips = p.GetComponent<ClipPlayer>();
        if (!clips) {
            ctx.Problem(who + "needs a ClipPlayer on its own object with \"WorkerPanel_open\" and \"WorkerPanel_close\"");
        } else {
            if (!clips->FindClip(kOpenClip)) ctx.Problem(who + "its ClipPlayer has no \"WorkerPanel_open\" clip");
            const AnimationClip* close = clips->FindClip(kCloseClip);
            if (!close) ctx.Problem(who + "its ClipPlayer has no \"WorkerPanel_close\" clip");
            else if (std::none_of(close->events.begin(), close->events.end(),
                                  [](const ClipEvent& e) { return e.method == "Deactive"; }))
                ctx.Problem(who + "its \"WorkerPanel_close\" clip needs an event calling \"Deactive\": "
                                  "without it the closed shop stays on screen");
        }
        // A panel without tabs passes with whatever CurrentPanel it has, since there is nothing to
        // select.
        if (!p.Tabs.empty() && (p.CurrentPanel < 0 || size_t(p.CurrentPanel) >= p.Tabs.size()))
            ctx.Problem(who + "CurrentPanel " + std::to_string(p.CurrentPanel) + " is not a tab (there are " +
                        std::to_string(p.Tabs.size()) + ")");
    });
}

void ShopPanel::Awake() { Anim = GetComponent<ClipPlayer>(); }

void ShopPanel::Start() { SelectTab(CurrentPanel); }

// Goes through the list rather than the visible page, so buttons on hidden tabs are restored as
// well. To be called once per scene: a second call would run Action again for each bought button,
// and a hire button would hire another worker.
void ShopPanel::InitShop() {
    Instance = this;
    for (auto& button : AllButtons)
        if (button) button->Init();
}

// Sets each tab anew instead of only the old and the new one, so the pages come out right whatever
// was active before. An index outside Tabs leaves every page hidden.
void ShopPanel::SelectTab(int index) {
    CurrentPanel = index;
    for (size_t i = 0; i < Tabs.size(); ++i) {
        const bool selected = int(i) == index;
        if (Image* tab = Tabs[i].TabButton.Get()) tab->sprite = selected ? TabSelectImg : TabDeselectImg;
        if (GameObject* page = Tabs[i].Panel.Get()) page->SetActive(selected);
    }
}

void ShopPanel::Open(bool Open) {
    // Only opening switches the object here; on closing it has to stay active until the clip has
    // played out.
    if (Open) gameObject()->SetActive(true);
    // Covers an Open that comes before Awake has fetched the player.
    if (!Anim) Anim = GetComponent<ClipPlayer>();
    if (Anim) Anim->Play(Open ? kOpenClip : kCloseClip);
    else if (!Open) Deactive();  // nothing to slide it out: hide it at once
}

void ShopPanel::Deactive() { gameObject()->SetActive(false); }
