// The HUD and its money pieces as level data writes them: a note collected in the world
// reaches the wallet through the canvas, a tap on the start screen starts play, and the
// checker names every link a designer left out.
#include <filesystem>

#include "customers/MoneyPopUp.h"
#include "customers/WalletFixture.h"
#include "frame/ParticlePool.h"
#include "platform/data/Levels.h"
#include "platform/input/ScriptedInput.h"
#include "platform/render/TextLabel3D.h"
#include "platform/ui/Image.h"
#include "platform/ui/UiService.h"
#include "ui/Inventory.h"
#include "ui/PanelScaler.h"
#include "ui/ResourcePanel.h"
#include "ui/Resource_Tab.h"

namespace {

// The fixture folder beside this file.
const std::string kLevels = (std::filesystem::path(__FILE__).parent_path() / "data" / "levels").string();

// Each line gets its own newline, so an empty list joins to an empty string; the checker test
// relies on that to prove a level has no problems.
std::string Joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
}

// Extends the wallet fixture with scripted input and a level opened from disk. Tests call Load
// themselves rather than getting it from SetUp, so they can write saved values first.
class HudLevelTest : public WalletTest {
protected:
    // Runs Input::BeginFrame at the start of each world frame, so scripted taps advance as Frames
    // steps. The world is given this member's address, so TearDown must take it out before the
    // fixture is destroyed.
    struct InputHook : EngineService {
        void BeginFrame() override { Input::BeginFrame(); }
    } hook;
    std::shared_ptr<ScriptedInput> script = std::make_shared<ScriptedInput>();

    void SetUp() override {
        WalletTest::SetUp();
        Input::SetBackend(script);
        World::AddService(&hook);
    }
    // The hook and the level go before the base fixture is torn down, the reverse of the order in
    // which they were set up.
    void TearDown() override {
        World::RemoveService(&hook);
        Levels::Close();
        WalletTest::TearDown();
    }
    // Returns void because the ASSERT macros leave the function without a value. The Levels
    // problems are streamed into the failure message, so a bad fixture file explains itself. The
    // HUD is looked up after one frame has run.
    void Load() {
        ASSERT_TRUE(Levels::Open(kLevels)) << Joined(Levels::Problems());
        ASSERT_TRUE(Levels::LoadScene(1)) << Joined(Levels::Problems());
        Frames(1);
        hud = UIManager::Instance.Get();
        ASSERT_NE(hud, nullptr);
    }
    // Gives null both when the level has no template of that name and when the template lacks the
    // component, so callers assert on the result before using it.
    template <class T>
    static T* TemplateOf(const char* name) {
        GameObject* t = Levels::Template(name);
        return t ? t->GetComponent<T>() : nullptr;
    }
};

TEST_F(HudLevelTest, ANoteCollectedInTheWorldFliesOverTheCanvasIntoTheWallet) {
    // Must come before Load: the HUD is expected to start from this saved 40.
    Prefs::SetInt("PlayerCashAmount", 40);
    Load();
    EXPECT_EQ(hud->CoinAmount, 40);
    EXPECT_EQ(hud->Coin_txt->text, "40");
    EXPECT_FALSE(hud->GameMenu->ActiveSelf());

    Cash* tmpl = TemplateOf<Cash>("CashNote");
    ASSERT_NE(tmpl, nullptr);
    ASSERT_TRUE(tmpl->Collect_ps);
    // The note travels from the first point to the second; 30 frames, half a second at 60 a
    // second, are enough for it to land exactly there.
    Cash* note = tmpl->Create({0, 0, 6}, {2, 0, 8}, 5, {});
    ASSERT_NE(note, nullptr);
    Frames(30);
    EXPECT_EQ(note->transform()->Position(), Vec3(2, 0, 8));
    note->Collect();
    EXPECT_EQ(World::FindObjectsOfType<ParticlePool>().size(), 1u);
    // Pins the moment of payment: after 29 frames the wallet still holds 40, and the 30th adds the
    // note's 5 to make 45.
    Frames(29);
    EXPECT_EQ(hud->CoinAmount, 40);
    Frames(1);  // the icon's 0.5 s
    EXPECT_EQ(hud->CoinAmount, 45);
    EXPECT_EQ(hud->Coin_txt->text, "45");
    EXPECT_TRUE(hud->CashCollect_anim->IsPlaying("CashBump"));
}

TEST_F(HudLevelTest, TheFirstTapClosesTheStartScreenAndShowsTheInventoryStrip) {
    Load();
    script->Tap({270, 480});
    Frames(3);
    EXPECT_FALSE(hud->StartMenu->ActiveSelf());
    ASSERT_TRUE(hud->GameMenu->ActiveSelf());
    auto* strip = World::FindObjectOfType<Inventory>();
    ASSERT_NE(strip, nullptr);
    strip->UpdateInventory(ItemType::Cup, 2);
    ASSERT_EQ(strip->Tabs.size(), 1u);
    Resource_Tab* tab = strip->Tabs.at(ItemType::Cup).Get();
    EXPECT_EQ(tab->Icon_img->sprite.name, "icon_cup");
    EXPECT_EQ(tab->Amount_txt->text, "2");
}

TEST_F(HudLevelTest, APricePanelFromTheLevelShowsItsTabAndGrowsAsThePlayerComes) {
    Load();
    auto* panel = World::FindObjectOfType<ResourcePanel>();
    ASSERT_NE(panel, nullptr);
    panel->AddType(ItemType::Cash, 20);
    Resource_Tab* tab = panel->Tabs.at(ItemType::Cash).Get();
    EXPECT_EQ(tab->transform()->Parent(), panel->ContentParent.Get());
    EXPECT_EQ(tab->Icon_img->sprite.name, "icon_cash");

    auto* scaler = panel->GetComponent<PanelScaler>();
    GameObject* walker = GameObject::Create("Walker");
    // Only Target is set here, so the radius and scale range behind the expected 1.2 are those the
    // panel was loaded with. Changing them in the level changes this number.
    scaler->Target = walker->transform();
    walker->transform()->SetPosition({4, 0, 8});  // 2 m from the area
    Frames(1);
    EXPECT_NEAR(panel->transform()->LocalScale().x, 1.2f, 1e-5f);
}

TEST_F(HudLevelTest, AMoneyLabelFromItsTemplateShowsTheSumAndItsClipPutsItAway) {
    Load();
    auto* tmpl = TemplateOf<MoneyPopUp>("MoneyPopUp");
    ASSERT_NE(tmpl, nullptr);
    MoneyPopUp* label = tmpl->Create({1, 2, 3}, 25);
    EXPECT_EQ(label->Amount_txt->text, "$25");
    // Just over one second at 60 frames a second, enough for the template's clip to finish and
    // switch the label off.
    Frames(61);
    EXPECT_FALSE(label->gameObject()->ActiveSelf());
}

TEST_F(HudLevelTest, TheCheckerNamesEveryMissingLinkAndBadNumber) {
    const std::string report = Joined(Levels::Check(kLevels + "/broken.json"));
    // Each text is searched for anywhere in the report, so order and object names don't matter,
    // and further problems would not fail the loop.
    for (const char* expected : {
             "(UIManager): needs Cash_UI",
             "(UIManager): needs CashCollectPoint",
             "(UIManager): needs Coin_txt",
             "(Collectible_UI): MoveTime must be 0 or more",
             "(Collectible_UI): needs a MoveCurve",
             "(MoneyPopUp): needs Amount_txt",
             "(Resource_Tab): needs ItemData",
             "(Resource_Tab): needs Icon_img",
             "(Resource_Tab): needs Amount_txt",
             "(ResourcePanel): needs ContentParent",
             "(ResourcePanel): needs Tab_prefab",
             "(PanelScaler): MaxRadious must be above 0",
             "(PanelScaler): needs CenterPoint",
             "(PanelScaler): MinMaxRange must show within",
             "(PanelScaler): popup mode needs a ClipPlayer",
             "(Inventory): needs TabsPref",
         })
        EXPECT_NE(report.find(expected), std::string::npos) << expected << "\n" << report;
    // The counterpart to the broken file: here a single reported problem fails the test, so a new
    // checker rule must also hold for the HUD level.
    EXPECT_EQ(Joined(Levels::Check(kLevels + "/hud.json")), "");
}

}  // namespace
