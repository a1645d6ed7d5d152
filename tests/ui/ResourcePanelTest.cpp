// Tabs, the required-items panel, the player's inventory strip, the approach scaler and
// the level ring.
#include <memory>
#include <string>
#include <vector>

#include "frame/Pool.h"
#include "items/CarryData_Column.h"
#include "items/CarryData_Line.h"
#include "items/Item.h"
#include "items/ItemTypeData.h"
#include "platform/android/AndroidDevice.h"
#include "platform/anim/AnimationClip.h"
#include "platform/anim/ClipPlayer.h"
#include "platform/core/Log.h"
#include "platform/physics/Rigidbody.h"
#include "platform/prefs/Prefs.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "player/PlayerController.h"
#include "support/EngineTest.h"
#include "ui/Inventory.h"
#include "ui/LevelProgress_Circle.h"
#include "ui/PanelScaler.h"
#include "ui/ResourcePanel.h"
#include "ui/Resource_Tab.h"

// Builds small widget trees in code, feeds them counts or distances and reads back icon names,
// number texts, scales and fill amounts. The base fixture resets shared state and owns the
// templates and clips; the fixtures for the inventory, the scaler and the ring derive from it and
// add their own builders. Rows of tabs are compared through Shown, so one expectation covers
// content, order and visibility. Templates are built detached, while their copies live in the
// world and advance with Frames.
class ResourcePanelTest : public EngineTest {
protected:
    ItemTypeData catalogue;
    // Raw pointers owned by the fixture: whoever makes a detached template must push it here, and
    // TearDown destroys it.
    std::vector<GameObject*> templates;
    // Clip players hold plain pointers to these clips. Each clip sits behind its own unique_ptr,
    // so its address stays valid when the vector grows.
    std::vector<std::unique_ptr<AnimationClip>> clips;
    Log::Capture log;

    void SetUp() override {
        EngineTest::SetUp();
        Prefs::UseMemory();
        Pool::InitPool();
        AndroidDevice::Configure({});
        // The last field of an entry is the sprite, and its name is what Icon() reads back to tell
        // which type a tab shows.
        catalogue.RawData = {
            {ItemType::Bean_red, ItemCarryType::Back, nullptr, {"icon_bean_red"}},
            {ItemType::Bean_brown, ItemCarryType::Back, nullptr, {"icon_bean_brown"}},
            {ItemType::Cup, ItemCarryType::Hand, nullptr, {"icon_cup"}},
            {ItemType::Cash, ItemCarryType::Hand, nullptr, {"icon_cash"}},
        };
    }
    // The order runs from users to owners: the base teardown first, then the pools, then the
    // templates the copies were made from. The clips go last, as members of the fixture.
    void TearDown() override {
        EngineTest::TearDown();
        Pool::InitPool();
        for (GameObject* t : templates) GameObject::DestroyImmediate(t);
    }

    // A tab as level data writes one: an icon child and a number child.
    Resource_Tab* MakeTab(GameObject* go) {
        go->AddComponent<RectTransform>();
        auto* tab = go->AddComponent<Resource_Tab>();
        // The catalogue is the tab's source of sprites, so it is linked before any SetIcon call.
        tab->ItemData = &catalogue;
        GameObject* icon = GameObject::Create("Icon", go->transform());
        icon->AddComponent<RectTransform>();
        tab->Icon_img = icon->AddComponent<Image>();
        GameObject* text = GameObject::Create("Amount", go->transform());
        text->AddComponent<RectTransform>();
        tab->Amount_txt = text->AddComponent<Text>();
        return tab;
    }
    // Returns the component whose Create makes or reuses copies. Panels given the same template
    // draw on the same pool of tabs.
    Resource_Tab* MakeTabTemplate() {
        GameObject* go = GameObject::CreateDetached("Tab");
        templates.push_back(go);
        // Children made in the world would wake before their template is finished; build
        // them detached too.
        go->AddComponent<RectTransform>();
        auto* tab = go->AddComponent<Resource_Tab>();
        tab->ItemData = &catalogue;
        GameObject* icon = GameObject::CreateDetached("Icon");
        icon->transform()->SetParent(go->transform(), false);
        tab->Icon_img = icon->AddComponent<Image>();
        GameObject* text = GameObject::CreateDetached("Amount");
        text->transform()->SetParent(go->transform(), false);
        tab->Amount_txt = text->AddComponent<Text>();
        return tab;
    }
    // The tabs go into a separate "Row" child, so Shown can be pointed at ContentParent and see
    // nothing else of the panel.
    ResourcePanel* MakePanel(Resource_Tab* tmpl, const char* name = "Panel") {
        GameObject* go = GameObject::Create(name);
        auto* panel = go->AddComponent<ResourcePanel>();
        panel->ContentParent = GameObject::Create("Row", go->transform())->transform();
        panel->Tab_prefab = tmpl;
        return panel;
    }
    static std::string Icon(const Resource_Tab* tab) { return tab->Icon_img->sprite.name; }
    static std::string Number(const Resource_Tab* tab) { return tab->Amount_txt->text; }
    // The tabs showing under a node, in sibling order, as "icon=number".
    static std::vector<std::string> Shown(const Transform* row) {
        // A hidden tab can still be a child of the row, for example until the next frame returns
        // it to its pool, so inactive ones are skipped.
        std::vector<std::string> out;
        for (Transform* child : row->Children())
            if (auto* tab = child->GetComponent<Resource_Tab>(); tab && child->gameObject()->ActiveSelf())
                out.push_back(Icon(tab) + "=" + Number(tab));
        return out;
    }
};
using Strings = std::vector<std::string>;

TEST_F(ResourcePanelTest, ATabShowsTheCatalogueIconAndANumberAndOnlyADisposableOneGoesBackToItsPool) {
    Resource_Tab* tmpl = MakeTabTemplate();
    GameObject* parent = GameObject::Create("Parent");
    Resource_Tab* tab = tmpl->Create(parent->transform(), ItemType::Cup);
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->transform()->Parent(), parent->transform());
    EXPECT_EQ(Icon(tab), "icon_cup");
    tab->UpdateNum(12);
    EXPECT_EQ(Number(tab), "12");
    tab->SetIcon(ItemType::Bean_brown);
    EXPECT_EQ(Icon(tab), "icon_bean_brown");

    // Hiding a disposable tab is what releases it. The next Create hands out the same object
    // without a frame in between, now set up for cash.
    tab->gameObject()->SetActive(false);
    EXPECT_EQ(tmpl->Create(parent->transform(), ItemType::Cash), tab);  // drawn again

    // A fixed tab of a table's order panel only hides.
    Resource_Tab* fixed = MakeTab(GameObject::Create("Fixed", parent->transform()));
    // Turns off the return to the pool, so hiding the tab leaves it in its place under the parent.
    fixed->Disposable = false;
    fixed->SetIcon(ItemType::Cup);
    fixed->gameObject()->SetActive(false);
    // A disposable tab is moved away within a frame of being hidden; two frames would reveal such
    // a move here.
    Frames(2);
    EXPECT_EQ(fixed->transform()->Parent(), parent->transform());
    fixed->gameObject()->SetActive(true);
    EXPECT_EQ(Icon(fixed), "icon_cup");
}

TEST_F(ResourcePanelTest, APanelMirrorsItsAreasRequirementsAndDropsTheTabsThatArePaid) {
    Resource_Tab* tmpl = MakeTabTemplate();
    ResourcePanel* panel = MakePanel(tmpl);
    // Written with the cup first, but std::map iterates in key order, which is why the bean tab
    // leads the row below.
    std::map<ItemType, int> required{{ItemType::Cup, 2}, {ItemType::Bean_red, 5}};
    panel->Init(required);
    // The panel keeps the address of the map, not a copy. The map must therefore stay alive and in
    // place for as long as UpdatePanel may be called.
    EXPECT_EQ(panel->RefrenceDict, &required);
    EXPECT_EQ(Shown(panel->ContentParent.Get()), (Strings{"icon_bean_red=5", "icon_cup=2"}));

    // The area counts down its own map; the panel reads it.
    required[ItemType::Bean_red] = 3;
    required[ItemType::Cup] = 1;
    panel->UpdatePanel();
    EXPECT_EQ(Shown(panel->ContentParent.Get()), (Strings{"icon_bean_red=3", "icon_cup=1"}));

    // Fetched while the cup is still owed and its tab still listed, so the test can follow the
    // object after the panel lets go of it.
    Resource_Tab* cupTab = panel->Tabs.at(ItemType::Cup).Get();
    required[ItemType::Cup] = 0;
    panel->UpdatePanel();
    EXPECT_EQ(Shown(panel->ContentParent.Get()), (Strings{"icon_bean_red=3"}));
    // Release has two stages: the tab is hidden within UpdatePanel, but leaves the row only with
    // the next frame.
    EXPECT_FALSE(cupTab->gameObject()->ActiveSelf());
    Frames(1);  // parked back in its pool
    EXPECT_NE(cupTab->transform()->Parent(), panel->ContentParent.Get());

    // The returned copy now serves another panel; later updates here leave it alone, even
    // though this area's cup count is still at (or below) zero.
    ResourcePanel* other = MakePanel(tmpl, "Other");
    std::map<ItemType, int> otherRequired{{ItemType::Cup, 4}};
    other->Init(otherRequired);
    // The same pointer shows that the second panel reused the pooled tab. Without this the rest of
    // the test would prove nothing about a stale link.
    EXPECT_EQ(other->Tabs.at(ItemType::Cup).Get(), cupTab);
    // If the first panel still held the cup tab, this count would make it hide or renumber a tab
    // that now belongs to the other panel.
    required[ItemType::Cup] = -1;
    required[ItemType::Bean_red] = 2;
    panel->UpdatePanel();
    EXPECT_EQ(Shown(panel->ContentParent.Get()), (Strings{"icon_bean_red=2"}));
    EXPECT_EQ(Shown(other->ContentParent.Get()), (Strings{"icon_cup=4"}));
}

// Init has to clear the old tabs as well as switch maps; otherwise the row would show bean_red=4
// beside bean_brown=30.
TEST_F(ResourcePanelTest, ArmingAPanelAgainReplacesTheTabsOfTheLastRequirement) {
    ResourcePanel* panel = MakePanel(MakeTabTemplate());
    std::map<ItemType, int> level0{{ItemType::Bean_red, 15}};
    panel->Init(level0);
    level0[ItemType::Bean_red] = 4;
    panel->UpdatePanel();
    std::map<ItemType, int> level1{{ItemType::Bean_brown, 30}};
    panel->Init(level1);
    EXPECT_EQ(Shown(panel->ContentParent.Get()), (Strings{"icon_bean_brown=30"}));
}

TEST_F(ResourcePanelTest, ACashAreasPanelShowsItsPriceAndFollowsThePayments) {
    ResourcePanel* panel = MakePanel(MakeTabTemplate());
    // AddType makes a tab straight from a type and an amount, with no map behind it. From then on
    // its number changes through ManualUpdate.
    panel->AddType(ItemType::Cash, 20);
    EXPECT_EQ(Shown(panel->ContentParent.Get()), (Strings{"icon_cash=20"}));
    panel->ManualUpdate(ItemType::Cash, 15);
    EXPECT_EQ(Shown(panel->ContentParent.Get()), (Strings{"icon_cash=15"}));
    panel->AddType(ItemType::Cash, 15);  // again: still one tab
    EXPECT_EQ(Shown(panel->ContentParent.Get()), (Strings{"icon_cash=15"}));
    panel->ManualUpdate(ItemType::Cup, 3);  // no cup tab: nothing to do
    EXPECT_EQ(Shown(panel->ContentParent.Get()), (Strings{"icon_cash=15"}));
    // Before Init there is no map to read.
    panel->UpdatePanel();
    EXPECT_EQ(Shown(panel->ContentParent.Get()), (Strings{"icon_cash=15"}));
}

// The player as level data builds it: a body, a back stack and a hand stack.
class InventoryTest : public ResourcePanelTest {
protected:
    // Null until MakePlayer runs; the test of a strip without a player leaves all three that way.
    PlayerController* player = nullptr;
    Item* cupTemplate = nullptr;
    Item* beanTemplate = nullptr;

    void MakePlayer() {
        GameObject* go = GameObject::Create("Player");
        // Stays inactive until the stacks and speeds are linked, so its components come alive with
        // everything in place.
        go->SetActive(false);
        go->SetTag("Player");
        go->AddComponent<Rigidbody>()->isKinematic = true;
        auto* back = GameObject::Create("Back", go->transform())->AddComponent<CarryData_Column>();
        back->CarryType = ItemCarryType::Back;
        back->ColumnCount = 3;
        // The tests hand over one bean and two cups, which fits the 6 set here and the 4 of the
        // hand stack, so no pick is refused for lack of room.
        back->CapacityLevels = {6};
        // One disk for each of the three columns; the loop bound has to follow ColumnCount.
        for (int i = 0; i < 3; ++i)
            back->TotalDisks.push_back(GameObject::Create("Disk" + std::to_string(i), back->transform()));
        auto* hand = GameObject::Create("Hand", go->transform())->AddComponent<CarryData_Line>();
        hand->CarryType = ItemCarryType::Hand;
        hand->ColumnMax = 4;
        hand->CapacityLevels = {4};
        player = go->AddComponent<PlayerController>();
        player->RawCarryDatas = {back, hand};
        player->PlayerSpeeds = {5};
        go->SetActive(true);
        // The carry types match the two stacks above: cups go to the hand, beans to the back.
        cupTemplate = MakeItemTemplate("Cup", ItemType::Cup, ItemCarryType::Hand);
        beanTemplate = MakeItemTemplate("Bean_red", ItemType::Bean_red, ItemCarryType::Back);
    }
    // The template is detached and registered for TearDown; Give puts copies of it into play.
    Item* MakeItemTemplate(const char* name, ItemType type, ItemCarryType carry) {
        GameObject* go = GameObject::CreateDetached(name);
        templates.push_back(go);
        auto* item = go->AddComponent<Item>();
        item->Type = type;
        item->CarryType = carry;
        item->MoveDuration = 0;  // lands at once
        return item;
    }
    // A refused pick fails the test, but ASSERT_TRUE only returns from Give, so the calling test
    // runs on.
    void Give(Item* tmpl) { ASSERT_TRUE(player->PickItem(tmpl->Create(nullptr, {0, 0, 0}))); }

    // Nothing here links the strip to a player. When one exists, the strip picks up its counts by
    // itself once both have started.
    Inventory* MakeStrip() {
        GameObject* go = GameObject::Create("Inventory");
        go->AddComponent<RectTransform>();
        auto* strip = go->AddComponent<Inventory>();
        strip->TabsPref = MakeTabTemplate();
        return strip;
    }
};

TEST_F(InventoryTest, TheStripFollowsWhatThePlayerCarriesInItemTypeOrderAndKeepsEmptiedTabs) {
    MakePlayer();
    Inventory* strip = MakeStrip();
    Frames(1);  // both start

    Give(cupTemplate);  // a cup first, before any bean was ever carried
    EXPECT_EQ(Shown(strip->transform()), (Strings{"icon_cup=1"}));
    Give(beanTemplate);
    Give(cupTemplate);
    // The bean came second, yet its tab is placed before the cup's; the second cup only raises the
    // number of the existing tab.
    EXPECT_EQ(Shown(strip->transform()), (Strings{"icon_bean_red=1", "icon_cup=2"}));

    Item* cup = player->GetItem(ItemType::Cup);
    ASSERT_NE(cup, nullptr);
    cup->gameObject()->SetActive(false);
    player->GetItem(ItemType::Cup)->gameObject()->SetActive(false);
    // Unlike a ResourcePanel, which drops a tab at zero, the strip keeps it and shows 0.
    EXPECT_EQ(Shown(strip->transform()), (Strings{"icon_bean_red=1", "icon_cup=0"}));
    // Gives a delayed return to the pool the time to happen, so the tab is known to stay and not
    // merely to linger.
    Frames(3);
    EXPECT_EQ(Shown(strip->transform()), (Strings{"icon_bean_red=1", "icon_cup=0"}));
}

TEST_F(InventoryTest, WithoutAPlayerTheStripWaitsForCountsItIsGiven) {
    Inventory* strip = MakeStrip();
    Frames(1);
    EXPECT_TRUE(strip->Tabs.empty());
    // The first count for a type creates its tab; no player or earlier setup is needed.
    strip->UpdateInventory(ItemType::Cash, 3);
    strip->UpdateInventory(ItemType::Bean_brown, 7);
    // Each new tab moves to the child index of its type's number, as far as there are
    // children: cash (3) lands at 0 alone, brown beans (1) after it.
    EXPECT_EQ(Shown(strip->transform()), (Strings{"icon_cash=3", "icon_bean_brown=7"}));
    // Red beans land at index 0 and push the others back. Cash still stands before brown beans, so
    // tabs already placed are not sorted again.
    strip->UpdateInventory(ItemType::Bean_red, 1);
    EXPECT_EQ(Shown(strip->transform()), (Strings{"icon_bean_red=1", "icon_cash=3", "icon_bean_brown=7"}));
}

class PanelScalerTest : public ResourcePanelTest {
protected:
    Transform* target = nullptr;
    // Never moved from where it was created, so the distance given to At is the distance between
    // the two points.
    Transform* centre = nullptr;
    void SetUp() override {
        ResourcePanelTest::SetUp();
        target = GameObject::Create("Walker")->transform();
        centre = GameObject::Create("Area")->transform();
    }
    PanelScaler* MakeScaler(bool popup) {
        GameObject* go = GameObject::Create("Panel");
        // The links and the clip player must be there before the scaler starts, because it looks
        // up its own Anim then.
        go->SetActive(false);
        auto* scaler = go->AddComponent<PanelScaler>();
        scaler->CenterPoint = centre;
        scaler->Target = target;
        scaler->PopupMode = popup;
        if (popup) {
            auto* anim = go->AddComponent<ClipPlayer>();
            // With nothing playing at the start there is no current clip, which the popup test
            // expects for its first two steps.
            anim->playAutomatically = false;
            for (const char* name : {"TableOrder_pop", "TableOrder_hide"}) {
                clips.push_back(std::make_unique<AnimationClip>());
                clips.back()->SetName(name);
                clips.back()->length = 0.3f;
                clips.back()->Prepare();
                anim->clips.push_back(clips.back().get());
            }
        }
        go->SetActive(true);
        return scaler;
    }
    // Moves the target along x, then runs one frame so the scaler sees the new distance.
    void At(float distance) {
        target->SetPosition({distance, 0, 0});
        Frames(1);
    }
};

TEST_F(PanelScalerTest, ThePanelGrowsAlongItsCurveInsideTheRadiusAndKeepsItsSizeOutside) {
    PanelScaler* scaler = MakeScaler(false);
    scaler->MaxRadious = 4;
    scaler->SizeIncreaseAmount = 0.5f;
    // A straight curve keeps the sizes easy to work out: scale = 1 + 0.5 * (4 - distance) / 4. At
    // 2 that is 1 + 0.5 * 0.5 = 1.25, and at 3 it is 1 + 0.5 * 0.25 = 1.125.
    scaler->SizeCurve = Curve::Linear(0, 0, 1, 1);
    struct Case {
        float distance;
        float scale;
    } cases[] = {
        {6, 1.0f},      // never came close: untouched
        {4, 1.0f},      // at the rim
        {2, 1.25f},     // half way in
        {0, 1.5f},      // at the centre
        {3, 1.125f},
        {10, 1.125f},   // walked off: the last size stays
    };
    // One scaler walks through all the rows, so their order matters: the size expected at 10 is
    // the one left by the row before it.
    for (const Case& c : cases) {
        At(c.distance);
        EXPECT_NEAR(scaler->transform()->LocalScale().x, c.scale, 1e-5f) << "at " << c.distance;
        EXPECT_EQ(scaler->transform()->LocalScale().x, scaler->transform()->LocalScale().z);
    }
}

TEST_F(PanelScalerTest, APopupShowsWithinTheNearDistanceAndHidesOnlyBeyondTheFarOne) {
    PanelScaler* scaler = MakeScaler(true);
    // Two limits keep the popup from flickering at a single edge: below 3 it shows, above 5 it
    // hides, and in between it stays as it was. That is why 4.5 is up but 3.5 is hidden.
    scaler->MinMaxRange = {3, 5};
    struct Step {
        float distance;
        bool poped;
        const char* playing;  // the clip started last, or "" for none yet
    } steps[] = {
        {6, false, ""},
        {4, false, ""},  // between the two: still hidden
        {2.9f, true, "TableOrder_pop"},
        {4.5f, true, "TableOrder_pop"},  // between the two: still up
        {5.1f, false, "TableOrder_hide"},
        {3.5f, false, "TableOrder_hide"},
        {1, true, "TableOrder_pop"},
    };
    for (const Step& s : steps) {
        At(s.distance);
        ASSERT_TRUE(scaler->Anim);  // its own, found when it started
        EXPECT_EQ(scaler->IsPoped, s.poped) << "at " << s.distance;
        // CurrentClip is null before the first popup. Each step lasts one frame, so a 0.3 s clip
        // started in one step is still current in the next.
        AnimationClip* current = scaler->Anim->CurrentClip();
        EXPECT_EQ(current ? current->Name() : std::string(), s.playing) << "at " << s.distance;
    }
    EXPECT_EQ(scaler->transform()->LocalScale(), Vec3::One());  // popups never scale
}

TEST_F(PanelScalerTest, ThePanelWatchesThePlayerWhenThereIsOne) {
    GameObject* go = GameObject::Create("Player");
    go->AddComponent<Rigidbody>()->isKinematic = true;
    auto* player = go->AddComponent<PlayerController>();
    // MakeScaler points Target at the walker. With a player in the world that link is replaced by
    // the first frame's end; the other tests have no player and keep the walker.
    PanelScaler* scaler = MakeScaler(false);
    Frames(1);
    EXPECT_EQ(scaler->Target.Get(), player->transform());
}

class LevelRingTest : public ResourcePanelTest {
protected:
    LevelProgress_Circle* MakeRing(const char* name = "Ring") {
        GameObject* go = GameObject::Create(name);
        // Inactive until the image and both texts are linked, so the ring wakes complete.
        go->SetActive(false);
        auto* ring = go->AddComponent<LevelProgress_Circle>();
        auto make = [&](const char* child) { return GameObject::Create(child, go->transform()); };
        ring->fillImage = make("Fill")->AddComponent<Image>();
        ring->num1_text = make("Level")->AddComponent<Text>();
        ring->num2_text = make("Next")->AddComponent<Text>();
        go->SetActive(true);
        return ring;
    }
    void TearDown() override {
        // The instance is static and outlives a test. Left set, it could make the next test's
        // first ring count as a later copy.
        LevelProgress_Circle::instance = nullptr;
        ResourcePanelTest::TearDown();
    }
};

TEST_F(LevelRingTest, TheRingShowsThisAndTheNextLevelAndEasesATenthOfTheWayEachFrame) {
    LevelProgress_Circle* ring = MakeRing();
    // A fill other than zero, so the check below shows that RefreshAll really empties the ring.
    ring->fillImage->fillAmount = 0.7f;
    ring->RefreshAll(3);
    EXPECT_EQ(ring->num1_text->text, "3");
    EXPECT_EQ(ring->num2_text->text, "4");
    EXPECT_EQ(ring->fillImage->fillAmount, 0);

    // Each step covers a tenth of what remains to the target: 0 + 0.1 = 0.1, then 0.1 + 0.09 =
    // 0.19, then 0.19 + 0.081 = 0.271.
    ring->Fill_Change(1);
    Frames(1);
    EXPECT_NEAR(ring->fillImage->fillAmount, 0.1f, 1e-6f);
    Frames(1);
    EXPECT_NEAR(ring->fillImage->fillAmount, 0.19f, 1e-6f);
    ring->Fill_move();  // the same step by name from data
    EXPECT_NEAR(ring->fillImage->fillAmount, 0.271f, 1e-6f);

    // With the test switch on, testLevel replaces the level passed in, so the texts read 9 and 10
    // although 3 is given.
    ring->isTestNum = true;
    ring->testLevel = 9;
    ring->RefreshAll(3, Color::Red());
    EXPECT_EQ(ring->num1_text->text, "9");
    EXPECT_EQ(ring->num2_text->text, "10");
    EXPECT_EQ(ring->perc_virtual, 0);
    EXPECT_EQ(ring->fillImage->color, Color::White());  // the colour is not applied
}

TEST_F(LevelRingTest, TheFirstRingSurvivesSceneLoadsAndLaterCopiesRemoveThemselves) {
    LevelProgress_Circle* first = MakeRing("First");
    EXPECT_EQ(LevelProgress_Circle::instance.Get(), first);
    EXPECT_TRUE(first->gameObject()->dontDestroyOnLoad_);
    // Held in a Ref because the copy is destroyed: the Ref then tests false, where a raw pointer
    // would dangle. Removal is complete after the next frame.
    Ref<LevelProgress_Circle> second = MakeRing("Second");
    Frames(1);
    EXPECT_FALSE(second);
    EXPECT_EQ(LevelProgress_Circle::instance.Get(), first);
}
