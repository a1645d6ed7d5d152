// The expanding panel: grows to its content's size at its speed, turns round from where it
// is when tapped mid-way, and snaps back when switched off.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/data/Levels.h"
#include "ui/SharedUI/ExpandController.h"
#include "ui/WidgetFixture.h"

namespace {

using SharedUI::ExpandController;

class ExpandControllerTest : public WidgetFixture {
protected:
    const Vec2 collapsed{100, 100}, expanded{100, 500};

    // A 100x100 button panel over a 100x500 content, speed 2 (half a second each way),
    // linked up before it comes alive, as the loader does it.
    ExpandController* Panel(float speed = 2) {
        GameObject* panel = Widget("Panel", {0, 0}, collapsed);
        panel->SetActive(false);
        panel->AddComponent<Image>();
        panel->AddComponent<Button>();
        Widget("Content", {0, 0}, expanded, panel);
        auto* ec = panel->AddComponent<ExpandController>();
        ec->speed = speed;
        panel->SetActive(true);
        return ec;
    }
    static float Height(ExpandController* ec) { return ec->view->sizeDelta.y; }
};

TEST_F(ExpandControllerTest, FindsItsNodesAndListensToItsButtonWhenCreated) {
    ExpandController* ec = Panel();
    EXPECT_EQ(ec->view.Get(), ec->GetComponent<RectTransform>());
    EXPECT_EQ(ec->content->gameObject()->Name(), "Content");
    EXPECT_EQ(ec->mainBtn.Get(), ec->GetComponent<Button>());
    EXPECT_EQ(ec->defaultSizeDelta, collapsed);
    EXPECT_FALSE(ec->isExpanded);
    EXPECT_EQ(ec->dt, 0.0f);
    EXPECT_TRUE(ec->mainBtn->onClick.listeners.Contains(Delegate<>(ec, &ExpandController::OnMainBtn)));
}

TEST_F(ExpandControllerTest, GrowsToTheContentAtItsSpeedAndBack) {
    ExpandController* ec = Panel();
    Tap({0, 0});
    EXPECT_TRUE(ec->isExpanded);
    EXPECT_GT(Height(ec), collapsed.y);
    EXPECT_LT(Height(ec), expanded.y);
    // Half a second at speed 2; the size follows the progress all the way.
    float last = Height(ec);
    for (int i = 0; i < 29; ++i) {
        Frames(1);
        EXPECT_GE(Height(ec), last);
        EXPECT_NEAR(Height(ec), collapsed.y + (expanded.y - collapsed.y) * std::min(ec->dt, 1.0f),
                    (expanded.y - collapsed.y) * 2 / 60.0f + 1e-3f);
        last = Height(ec);
    }
    Frames(2);
    EXPECT_EQ(ec->view->sizeDelta, expanded);
    EXPECT_EQ(ec->dt, 1.0f);

    Tap({0, 0});
    EXPECT_FALSE(ec->isExpanded);
    EXPECT_LT(Height(ec), expanded.y);
    Frames(31);
    EXPECT_EQ(ec->view->sizeDelta, collapsed);
    EXPECT_EQ(ec->dt, 0.0f);
    // Finished: nothing moves it any more.
    ec->view->sizeDelta = {100, 120};
    Frames(5);
    EXPECT_EQ(Height(ec), 120.0f);
}

TEST_F(ExpandControllerTest, ASecondTapMidWayReversesFromWhereItIs) {
    ExpandController* ec = Panel();
    Tap({0, 0});
    Frames(8);
    const float reached = Height(ec);
    const float progress = ec->dt;
    ASSERT_GT(progress, 0.2f);
    ASSERT_LT(progress, 0.6f);

    script->Tap(ScreenAt({0, 0}));
    Frames(1);  // pressed
    EXPECT_GT(Height(ec), reached);  // still growing until the finger comes up
    const float atTap = Height(ec);
    Frames(1);  // the click
    EXPECT_FALSE(ec->isExpanded);
    EXPECT_LE(Height(ec), atTap);
    EXPECT_GT(Height(ec), reached - 50);  // no jump, either way

    float last = Height(ec);
    int frames = 0;
    while (Height(ec) > collapsed.y && frames < 60) {
        Frames(1);
        EXPECT_LE(Height(ec), last);
        last = Height(ec);
        ++frames;
    }
    EXPECT_EQ(ec->view->sizeDelta, collapsed);
    EXPECT_EQ(ec->dt, 0.0f);
    // It shrinks for about as long as it had grown (11 frames), not a full half second.
    EXPECT_LE(frames, 14);
    EXPECT_GE(frames, 8);
}

TEST_F(ExpandControllerTest, SwitchingOffCollapsesAtOnceAndStopsTheAnimation) {
    ExpandController* ec = Panel();
    Tap({0, 0});
    Frames(5);
    ec->SetEnabled(false);
    EXPECT_FALSE(ec->isExpanded);
    EXPECT_EQ(ec->dt, 0.0f);
    EXPECT_EQ(ec->view->sizeDelta, collapsed);
    Frames(10);
    EXPECT_EQ(ec->view->sizeDelta, collapsed);
    // A tap meanwhile does nothing; switched on again it expands from the start.
    ec->OnMainBtn();
    EXPECT_EQ(ec->view->sizeDelta, collapsed);
    ec->SetEnabled(true);
    Tap({0, 0});
    Frames(40);
    EXPECT_EQ(ec->view->sizeDelta, expanded);

    ec->gameObject()->SetActive(false);
    EXPECT_EQ(ec->view->sizeDelta, collapsed);
    EXPECT_FALSE(ec->isExpanded);
}

TEST_F(ExpandControllerTest, LeavesTheButtonsListenersWhenDestroyed) {
    ExpandController* ec = Panel();
    Button* button = ec->mainBtn.Get();
    Delegate<> handler(ec, &ExpandController::OnMainBtn);
    GameObject::Destroy(ec);
    Frames(1);
    EXPECT_FALSE(button->onClick.listeners.Contains(handler));
    Tap({0, 0});  // the button lives on and clicks into nothing
    EXPECT_EQ(button->gameObject()->GetComponent<RectTransform>()->sizeDelta, collapsed);
}

TEST_F(ExpandControllerTest, APanelWithoutContentSaysSoAndIgnoresTaps) {
    GameObject* panel = Widget("Lonely", {0, 0}, collapsed);
    panel->AddComponent<Image>();
    panel->AddComponent<Button>();
    auto* ec = panel->AddComponent<ExpandController>();
    EXPECT_TRUE(log.Contains("ExpandController 'Lonely': needs a RectTransform on itself and on its first child"));
    Tap({0, 0});
    EXPECT_FALSE(ec->isExpanded);
    EXPECT_EQ(ec->view->sizeDelta, collapsed);
}

// The panel as a designer writes it: a zero speed is refused when the level is read.
TEST_F(ExpandControllerTest, LevelDataNeedsAPositiveSpeed) {
    namespace fs = std::filesystem;
    char tmpl[] = "/tmp/coffee-expand-XXXXXX";
    fs::path dir = mkdtemp(tmpl);
    auto write = [&](const char* rel, const char* text) { std::ofstream(dir / rel) << text; };
    write("settings.json", R"({"scenes": ["boot.json", "hud.json"]})");
    write("boot.json", R"({"objects": []})");
    const char* hud = R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Panel", "components": [{"type": "RectTransform", "sizeDelta": [100, 100]},
            {"type": "Image"}, {"type": "Button"}, {"type": "ExpandController", "speed": SPEED}],
         "children": [{"name": "Content", "components": [{"type": "RectTransform", "sizeDelta": [100, 400]}]}]}]}]})";
    auto withSpeed = [&](const char* speed) {
        std::string s = hud;
        return s.replace(s.find("SPEED"), 5, speed);
    };
    std::string good = withSpeed("4");
    std::string bad = withSpeed("0");

    write("hud.json", good.c_str());
    ASSERT_TRUE(Levels::Open(dir.string()));
    ASSERT_TRUE(Levels::LoadScene(1));
    auto* ec = World::Find("Panel")->GetComponent<ExpandController>();
    ASSERT_NE(ec, nullptr);
    EXPECT_EQ(ec->speed, 4.0f);
    EXPECT_EQ(ec->defaultSizeDelta, Vec2(100, 100));
    Levels::Close();

    write("hud.json", bad.c_str());
    auto problems = Levels::Check((dir / "hud.json").string());
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("speed must be above 0, got 0"), std::string::npos) << problems[0];
    fs::remove_all(dir);
}

}  // namespace
