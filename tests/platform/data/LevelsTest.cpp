// Level files: reading fields and links, template copies with overrides, copying with
// link remapping, and the checker on a table of broken files.
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/core/Behaviour.h"
#include "platform/core/Layers.h"
#include "platform/data/Levels.h"
#include "platform/data/PersistentId.h"
#include "platform/data/Reflection.h"
#include "support/EngineTest.h"
#include "support/LevelFolder.h"

namespace fs = std::filesystem;

COFFEE_ENUM(Flavour, Plain, Mocha, Latte)

namespace {

struct Price {
    Flavour Type = Flavour::Plain;
    int Count = 0;
    static void Reflect(RecordBuilder<Price>& r) {
        r.Field("Type", &Price::Type);
        r.Field("Count", &Price::Count);
    }
};

struct IPourable {
    virtual ~IPourable() = default;
};

class Menu : public Asset {
    COFFEE_ASSET(Menu, Asset)
    std::vector<Price> Prices;
    Ref<GameObject> Prefab;
    bool loaded = false;
    void OnLoaded() override { loaded = true; }
};
REGISTER_ASSET(Menu)
void Menu::Reflect(TypeBuilder<Menu>& t) {
    t.Field("Prices", &Menu::Prices);
    t.Field("Prefab", &Menu::Prefab);
}

class Kettle : public Behaviour, public IPourable {
    COFFEE_COMPONENT(Kettle, Behaviour)
    int Cups = 1;
    float Heat = 0.5f;
    bool Full = false;
    std::string Label;
    Flavour Kind = Flavour::Plain;
    Vec3 Offset;
    Color Tint;
    std::vector<int> Levels;
    Price Cost;
    Ref<Transform> Spout;
    Ref<GameObject> Friend;
    Ref<IPourable> Pourable;
    Ref<Kettle> Template;
    Ref<Menu> Card;
    Curve Rate;
    MethodBinding OnClick;
    int rang = 0;
    void Ring() { ++rang; }
};
REGISTER_COMPONENT(Kettle)
void Kettle::Reflect(TypeBuilder<Kettle>& t) {
    t.Field("Cups", &Kettle::Cups)
        .Field("Heat", &Kettle::Heat)
        .Field("Full", &Kettle::Full)
        .Field("Label", &Kettle::Label)
        .Field("Kind", &Kettle::Kind)
        .Field("Offset", &Kettle::Offset)
        .Field("Tint", &Kettle::Tint)
        .Field("Levels", &Kettle::Levels)
        .Field("Cost", &Kettle::Cost)
        .Field("Spout", &Kettle::Spout)
        .Field("Friend", &Kettle::Friend)
        .Field("Pourable", &Kettle::Pourable)
        .Field("Template", &Kettle::Template)
        .Field("Card", &Kettle::Card)
        .Field("Rate", &Kettle::Rate)
        .Field("OnClick", &Kettle::OnClick);
    t.Method("Ring", &Kettle::Ring);
}

// Saves per object, so it needs a guid where it is placed.
class Till : public Behaviour {
    COFFEE_COMPONENT(Till, Behaviour)
};
REGISTER_COMPONENT(Till)
void Till::Reflect(TypeBuilder<Till>& t) { t.NeedsGuid(); }

const char* kSettings = R"({"layers": ["Default", "A", "B"], "physicsStep": 0.02,
                            "scenes": ["boot.json", "shop.json"]})";
const char* kAssets = R"({"assets": [{"type": "Menu", "name": "Card",
    "Prices": [{"Type": "Mocha", "Count": 3}], "Prefab": {"template": "Pot"}}]})";
// A template whose root links to its own child and to an outside asset.
const char* kPot = R"({"name": "Pot", "components": [{"type": "Kettle", "Spout": {"ref": "spout"},
    "Card": {"asset": "Card"}, "Cups": 2}],
  "children": [{"id": "spout", "name": "Spout", "transform": {"position": [0, 1, 0]}}]})";

class LevelsTest : public EngineTest, protected LevelFolder {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        MakeLevelFolder("levels");
        Write("settings.json", kSettings);
        Write("assets/menu.json", kAssets);
        Write("templates/Pot.json", kPot);
        Write("boot.json", R"({"objects": []})");
    }
    void TearDown() override {
        Levels::Close();
        EngineTest::TearDown();
        RemoveLevelFolder();
    }
};

TEST_F(LevelsTest, ReadsEveryKindOfFieldAndLink) {
    Write("shop.json", R"({"objects": [
      {"id": "k", "name": "Kettle", "layer": "B", "tag": "Pot", "transform": {"position": [1, 2, 3], "rotation": [0, 90, 0]},
       "components": [{"type": "Kettle", "id": "kc", "Cups": 4, "Heat": 0.25, "Full": true, "Label": "hot",
         "Kind": "Latte", "Offset": [1, 0, -1], "Tint": "#ff8000", "Levels": [1, 2, 3],
         "Cost": {"Type": "Mocha", "Count": 2}, "Spout": {"ref": "spout"}, "Friend": {"ref": "other"},
         "Pourable": {"ref": "other"}, "Template": {"template": "Pot"}, "Card": {"asset": "Card"},
         "Rate": [[0, 1], [10, 5]], "OnClick": {"target": {"ref": "other"}, "method": "Ring"}}],
       "children": [{"id": "spout", "name": "Spout"}]},
      {"id": "other", "name": "Other", "components": [{"type": "Kettle"}]}
    ]})");
    ASSERT_TRUE(Levels::Open(dir.string())) << Joined(Levels::Problems());
    ASSERT_TRUE(Levels::LoadScene(1)) << Joined(Levels::Problems());

    GameObject* go = World::Find("Kettle");
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(go->Layer(), Layers::NameToLayer("B"));
    EXPECT_EQ(go->Tag(), "Pot");
    EXPECT_NEAR(go->transform()->Forward().x, 1.0f, 1e-5f);
    Kettle* k = go->GetComponent<Kettle>();
    EXPECT_EQ(k->Cups, 4);
    EXPECT_FLOAT_EQ(k->Heat, 0.25f);
    EXPECT_TRUE(k->Full);
    EXPECT_EQ(k->Label, "hot");
    EXPECT_EQ(k->Kind, Flavour::Latte);
    EXPECT_EQ(k->Offset, Vec3(1, 0, -1));
    EXPECT_FLOAT_EQ(k->Tint.g, 128.0f / 255.0f);
    EXPECT_EQ(k->Levels, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(k->Cost.Type, Flavour::Mocha);
    EXPECT_EQ(k->Cost.Count, 2);
    EXPECT_EQ(k->Spout->gameObject()->Name(), "Spout");
    EXPECT_EQ(k->Friend->Name(), "Other");
    EXPECT_NE(k->Pourable.Get(), nullptr);  // an interface found on the linked object
    EXPECT_EQ(k->Template->gameObject(), Levels::Template("Pot"));
    EXPECT_FALSE(k->Template->gameObject()->InWorld());
    ASSERT_TRUE(k->Card);
    EXPECT_TRUE(k->Card->loaded);
    EXPECT_EQ(k->Card->Prices[0].Count, 3);
    EXPECT_EQ(k->Card->Prefab.Get(), Levels::Template("Pot"));
    EXPECT_FLOAT_EQ(k->Rate.Evaluate(10), 5.0f);
    EXPECT_TRUE(k->OnClick.Call());
    EXPECT_EQ(World::Find("Other")->GetComponent<Kettle>()->rang, 1);
}

TEST_F(LevelsTest, TemplateCopiesTakeOverridesAndRemapInnerLinks) {
    Write("shop.json", R"({"objects": [
      {"template": "Pot", "name": "Pot A", "transform": {"position": [5, 0, 0]},
       "set": {"Kettle": {"Cups": 9}}, "children": [{"name": "Lid"}]},
      {"template": "Pot", "name": "Pot B", "active": false}
    ]})");
    ASSERT_TRUE(Levels::Open(dir.string())) << Joined(Levels::Problems());
    ASSERT_TRUE(Levels::LoadScene(1)) << Joined(Levels::Problems());
    GameObject* a = World::Find("Pot A");
    ASSERT_NE(a, nullptr);
    Kettle* ka = a->GetComponent<Kettle>();
    EXPECT_EQ(ka->Cups, 9);
    EXPECT_EQ(Levels::Template("Pot")->GetComponent<Kettle>()->Cups, 2);  // the template is untouched
    // The inner link points into the copy, the asset link stays shared.
    EXPECT_EQ(ka->Spout.Get(), a->transform()->Find("Spout"));
    EXPECT_EQ(ka->Card.Get(), Levels::Get<Menu>("Card"));
    EXPECT_NE(a->transform()->Find("Lid"), nullptr);
    EXPECT_NEAR(ka->Spout->Position().x, 5.0f, 1e-5f);

    // Copies made at run time remap the same way, and leave unreflected state at its defaults.
    ka->rang = 7;
    GameObject* c = Instantiate(a);
    Kettle* kc = c->GetComponent<Kettle>();
    EXPECT_EQ(kc->Cups, 9);
    EXPECT_EQ(kc->rang, 0);
    EXPECT_EQ(kc->Spout.Get(), c->transform()->Find("Spout"));
    EXPECT_TRUE(c->InWorld());
}

TEST_F(LevelsTest, GuidsGiveAPersistentId) {
    Write("shop.json", R"({"objects": [
      {"name": "Till", "guid": "0f8e3a2c-1b4d-4e5f-8a9b-0c1d2e3f4a5b", "components": [{"type": "Till"}]}]})");
    ASSERT_TRUE(Levels::Open(dir.string()));
    ASSERT_TRUE(Levels::LoadScene(1)) << Joined(Levels::Problems());
    EXPECT_EQ(PersistentIdOf(World::Find("Till")), "0f8e3a2c-1b4d-4e5f-8a9b-0c1d2e3f4a5b");
}

TEST_F(LevelsTest, CheckerReportsEveryProblemWithFileAndPath) {
    struct Case {
        const char* name;
        const char* scene;
        std::vector<const char*> expect;  // fragments, each on some problem line
    } cases[] = {
        {"unknown component", R"({"objects": [{"components": [{"type": "Teapot"}]}]})",
         {"shop.json /objects/0/components/0/type: unknown component type \"Teapot\""}},
        {"unknown field", R"({"objects": [{"components": [{"type": "Kettle", "Spoon": 1}]}]})",
         {"/objects/0/components/0/Spoon: unknown field \"Spoon\""}},
        {"wrong types", R"({"objects": [{"components": [{"type": "Kettle", "Cups": "two", "Heat": true,
            "Offset": [1, 2], "Kind": "Espresso", "Levels": [1.5, "x"]}]}]})",
         {"/Cups: expected an integer", "/Heat: expected a number", "/Offset: expected 3 numbers",
          "/Kind: expected one of Plain, Mocha, Latte", "/Levels/0: expected an integer, got 1.5",
          "/Levels/1: expected an integer"}},
        {"missing links", R"({"objects": [{"components": [{"type": "Kettle", "Friend": {"ref": "nobody"},
            "Template": {"template": "Cup"}, "Card": {"asset": "Nope"}}]}]})",
         {"/Friend: link to a missing object or component \"nobody\"", "/Template: link to a missing template \"Cup\"",
          "/Card: link to a missing asset \"Nope\""}},
        {"link without the component", R"({"objects": [{"id": "plain"},
            {"components": [{"type": "Kettle", "Pourable": {"ref": "plain"}}]}]})",
         {"/objects/1/components/0/Pourable: the link {\"ref\":\"plain\"} points to something without the needed component"}},
        {"guids", R"({"objects": [{"components": [{"type": "Till"}]},
            {"guid": "not-a-guid"},
            {"guid": "0f8e3a2c-1b4d-4e5f-8a9b-0c1d2e3f4a5b"}, {"guid": "0f8e3a2c-1b4d-4e5f-8a9b-0c1d2e3f4a5b"}]})",
         {"needs a \"guid\" for its Till", "/objects/1/guid: malformed guid", "duplicate guid 0f8e3a2c"}},
        {"duplicate id and bad layer", R"({"objects": [{"id": "x"}, {"id": "x", "layer": "Z"}]})",
         {"/objects/1/id: duplicate id \"x\"", "/objects/1/layer: unknown layer \"Z\""}},
        {"unknown method in a binding", R"({"objects": [{"id": "o", "components": [{"type": "Kettle",
            "OnClick": {"target": {"ref": "o"}, "method": "Whistle"}}]}]})",
         {"/OnClick: no behaviour of 'GameObject' has a method \"Whistle\""}},
        {"bad template use", R"({"objects": [{"template": "Pan"}, {"template": "Pot", "set": {"Till": {}}},
            {"set": {}}]})",
         {"/objects/0/template: unknown template \"Pan\"", "/objects/1/set/Till: 'Pot' has no component \"Till\"",
          "/objects/2/set: \"set\" is only for copies of a template"}},
        {"not JSON", "{\"objects\": [", {"shop.json: not valid JSON: parse error at line 1"}},
    };
    for (const auto& c : cases) {
        Write("shop.json", c.scene);
        auto problems = Levels::Check((dir / "shop.json").string());
        std::string all = Joined(problems);
        for (const char* e : c.expect) EXPECT_NE(all.find(e), std::string::npos) << c.name << ": wanted " << e << "\n" << all;
        EXPECT_EQ(problems.size(), c.expect.size()) << c.name << "\n" << all;
    }
}

TEST_F(LevelsTest, ABrokenSceneBuildsNothing) {
    Write("shop.json", R"({"objects": [{"name": "Fine"}, {"components": [{"type": "Teapot"}]}]})");
    ASSERT_TRUE(Levels::Open(dir.string()));
    EXPECT_FALSE(Levels::LoadScene(1));
    EXPECT_TRUE(World::Roots().empty());
}

TEST_F(LevelsTest, BrokenTemplatesAndAssetsAreReportedAtOpen) {
    Write("templates/Loop.json", R"({"children": [{"template": "Loop"}]})");
    Write("assets/bad.json", R"({"assets": [{"type": "Menu", "name": "Card"}, {"type": "Nope", "name": "x"},
        {"type": "Menu", "name": "Other", "Prices": [{"Type": "Mocha", "Cost": 1}]}]})");
    EXPECT_FALSE(Levels::Open(dir.string()));
    std::string all = Joined(Levels::Problems());
    EXPECT_NE(all.find("templates/Loop.json /children/0/template: template \"Loop\" contains a copy of itself"),
              std::string::npos) << all;
    EXPECT_NE(all.find("assets/menu.json /assets/0/name: duplicate asset name \"Card\""), std::string::npos) << all;
    EXPECT_NE(all.find("assets/bad.json /assets/1/type: unknown asset type \"Nope\""), std::string::npos) << all;
    EXPECT_NE(all.find("/assets/2/Prices/0/Cost: unknown field \"Cost\""), std::string::npos) << all;
}

}  // namespace
