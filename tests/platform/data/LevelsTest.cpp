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

// Level files give these values by name, and the checker lists the same names when it meets
// another one, as with "Espresso".
COFFEE_ENUM(Flavour, Plain, Mocha, Latte)

namespace {

// A record without an identity of its own, used as a single field in Kettle and as an array entry
// in Menu. The strings in Reflect are its JSON keys; any other key inside a record is reported as
// an unknown field.
struct Price {
    Flavour Type = Flavour::Plain;
    int Count = 0;
    static void Reflect(RecordBuilder<Price>& r) {
        r.Field("Type", &Price::Type);
        r.Field("Count", &Price::Count);
    }
};

// Holds nothing but its type. A Ref to it names an object in the file and resolves to a component
// there that implements it, so linking to an object without one is a reported problem.
struct IPourable {
    virtual ~IPourable() = default;
};

class Menu : public Asset {
    COFFEE_ASSET(Menu, Asset)
    std::vector<Price> Prices;
    Ref<GameObject> Prefab;
    // Not reflected, so no file can set it: a true value proves that OnLoaded ran.
    bool loaded = false;
    void OnLoaded() override { loaded = true; }
};
REGISTER_ASSET(Menu)
void Menu::Reflect(TypeBuilder<Menu>& t) {
    t.Field("Prices", &Menu::Prices);
    t.Field("Prefab", &Menu::Prefab);
}

// Has one field for each kind of value and link a level file can give, so a single scene can
// exercise the whole reader. A new kind of field belongs here, in Reflect and in the reading test.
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
    // Left out of Reflect on purpose of the copy test: it counts calls of Ring on this one object,
    // and a copy starts again at 0.
    int rang = 0;
    void Ring() { ++rang; }
};
REGISTER_COMPONENT(Kettle)
void Kettle::Reflect(TypeBuilder<Kettle>& t) {
    // These strings are both the JSON keys and the last part of the paths in problem lines, such
    // as /Cups, so renaming one breaks the scenes and the expected messages below.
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
    // Makes Ring a name that an OnClick binding can use; a binding to an unregistered name such as
    // "Whistle" is refused by the checker.
    t.Method("Ring", &Kettle::Ring);
}

// Saves per object, so it needs a guid where it is placed.
class Till : public Behaviour {
    COFFEE_COMPONENT(Till, Behaviour)
};
REGISTER_COMPONENT(Till)
void Till::Reflect(TypeBuilder<Till>& t) { t.NeedsGuid(); }

// The place in "scenes" is the build index: LoadScene(1) loads shop.json, the file the tests
// rewrite, while boot.json at 0 stays an empty scene.
const char* kSettings = R"({"layers": ["Default", "A", "B"], "physicsStep": 0.02,
                            "scenes": ["boot.json", "shop.json"]})";
// Card links to the template Pot, and Pot links back to Card. Neither can be completed before the
// other exists, so the pair also tests that links are filled in after both have been made.
const char* kAssets = R"({"assets": [{"type": "Menu", "name": "Card",
    "Prices": [{"Type": "Mocha", "Count": 3}], "Prefab": {"template": "Pot"}}]})";
// A template whose root links to its own child and to an outside asset.
const char* kPot = R"({"name": "Pot", "components": [{"type": "Kettle", "Spout": {"ref": "spout"},
    "Card": {"asset": "Card"}, "Cups": 2}],
  "children": [{"id": "spout", "name": "Spout", "transform": {"position": [0, 1, 0]}}]})";

class LevelsTest : public EngineTest, protected LevelFolder {
protected:
    // Writes everything the settings refer to except shop.json, which the tests supply themselves.
    // Opening comes later, in the test, because the files have to be in place first.
    void SetUp() override {
        EngineTest::SetUp();
        MakeLevelFolder("levels");
        Write("settings.json", kSettings);
        Write("assets/menu.json", kAssets);
        Write("templates/Pot.json", kPot);
        Write("boot.json", R"({"objects": []})");
    }
    // A fresh folder that passes the whole-level check.
    void StartOver() {
        // Closes the level before its files are deleted, then runs SetUp again inside the same
        // test. shop.json is added because the settings list it, and a listed scene without a file
        // is a problem of its own that would spoil the check.
        Levels::Close();
        RemoveLevelFolder();
        SetUp();
        Write("shop.json", R"({"objects": [{"name": "K", "components": [{"type": "Kettle"}]}]})");
    }
    void TearDown() override {
        // The level goes before the engine that its objects live in, and the folder goes last.
        Levels::Close();
        EngineTest::TearDown();
        RemoveLevelFolder();
    }
};

TEST_F(LevelsTest, ReadsEveryKindOfFieldAndLink) {
    // "spout" and "other" are linked to before they appear in the text, so the reader has to make
    // the objects first and fill in links afterwards.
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
    // The object keeps a layer number, not the name in the file, so the expected value is looked
    // up in the same table.
    EXPECT_EQ(go->Layer(), Layers::NameToLayer("B"));
    EXPECT_EQ(go->Tag(), "Pot");
    // A turn of 90 degrees about y takes forward from +z to +x, up to rounding.
    EXPECT_NEAR(go->transform()->Forward().x, 1.0f, 1e-5f);
    Kettle* k = go->GetComponent<Kettle>();
    EXPECT_EQ(k->Cups, 4);
    EXPECT_FLOAT_EQ(k->Heat, 0.25f);
    EXPECT_TRUE(k->Full);
    EXPECT_EQ(k->Label, "hot");
    EXPECT_EQ(k->Kind, Flavour::Latte);
    EXPECT_EQ(k->Offset, Vec3(1, 0, -1));
    // Green is the middle byte of #ff8000: hex 80 is 128, so 128 / 255, about 0.502.
    EXPECT_FLOAT_EQ(k->Tint.g, 128.0f / 255.0f);
    EXPECT_EQ(k->Levels, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(k->Cost.Type, Flavour::Mocha);
    EXPECT_EQ(k->Cost.Count, 2);
    // The link names an object, but the field wants a Transform, so it resolves to that object's
    // transform.
    EXPECT_EQ(k->Spout->gameObject()->Name(), "Spout");
    EXPECT_EQ(k->Friend->Name(), "Other");
    EXPECT_NE(k->Pourable.Get(), nullptr);  // an interface found on the linked object
    // Template is a Ref<Kettle>, so the link leads to the Kettle on the template's root and not to
    // the root itself. It points at the shared template, and no copy is made.
    EXPECT_EQ(k->Template->gameObject(), Levels::Template("Pot"));
    // Templates are kept outside the world, so a scene's objects are not mixed up with them.
    EXPECT_FALSE(k->Template->gameObject()->InWorld());
    ASSERT_TRUE(k->Card);
    EXPECT_TRUE(k->Card->loaded);
    EXPECT_EQ(k->Card->Prices[0].Count, 3);
    EXPECT_EQ(k->Card->Prefab.Get(), Levels::Template("Pot"));
    // Evaluated right on the second key [10, 5], so the result is that key's value however the
    // curve runs between keys.
    EXPECT_FLOAT_EQ(k->Rate.Evaluate(10), 5.0f);
    EXPECT_TRUE(k->OnClick.Call());
    // The binding's target is the other kettle, so the ring is counted there and not on the kettle
    // that holds the binding.
    EXPECT_EQ(World::Find("Other")->GetComponent<Kettle>()->rang, 1);
}

TEST_F(LevelsTest, TemplateCopiesTakeOverridesAndRemapInnerLinks) {
    // "set" picks a component by type name and replaces just the fields it gives: Cups becomes 9
    // while Spout and Card still come from Pot. "children" adds Lid beside the template's own
    // Spout.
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
    // Spout sits at (0, 1, 0) under its parent, so a world x of 5 shows that it hangs below the
    // moved copy and not below the template.
    EXPECT_NEAR(ka->Spout->Position().x, 5.0f, 1e-5f);

    // Copies made at run time remap the same way, and leave unreflected state at its defaults.
    ka->rang = 7;
    GameObject* c = Instantiate(a);
    Kettle* kc = c->GetComponent<Kettle>();
    // The 9 comes from the live object that was copied; a copy taken from its template would have
    // 2.
    EXPECT_EQ(kc->Cups, 9);
    EXPECT_EQ(kc->rang, 0);
    // Were the link copied as it stands, it would still lead to the Spout of Pot A.
    EXPECT_EQ(kc->Spout.Get(), c->transform()->Find("Spout"));
    EXPECT_TRUE(c->InWorld());
}

TEST_F(LevelsTest, GuidsGiveAPersistentId) {
    Write("shop.json", R"({"objects": [
      {"name": "Till", "guid": "0f8e3a2c-1b4d-4e5f-8a9b-0c1d2e3f4a5b", "components": [{"type": "Till"}]}]})");
    ASSERT_TRUE(Levels::Open(dir.string()));
    ASSERT_TRUE(Levels::LoadScene(1)) << Joined(Levels::Problems());
    // The id is the guid text from the file, unchanged, so it stays the same from one load to the
    // next.
    EXPECT_EQ(PersistentIdOf(World::Find("Till")), "0f8e3a2c-1b4d-4e5f-8a9b-0c1d2e3f4a5b");
}

// Each case is one broken scene, set into the otherwise sound folder from SetUp. A new case has to
// list one fragment per problem, because the number of problems is compared as well.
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
        // Only the scene file is named, yet templates and assets of its folder are known to the
        // check: the template case gets as far as finding that Pot has no Till.
        auto problems = Levels::Check((dir / "shop.json").string());
        std::string all = Joined(problems);
        for (const char* e : c.expect) EXPECT_NE(all.find(e), std::string::npos) << c.name << ": wanted " << e << "\n" << all;
        // Catches what the search above cannot: a problem reported twice, or a follow-on problem
        // caused by the first.
        EXPECT_EQ(problems.size(), c.expect.size()) << c.name << "\n" << all;
    }
}

TEST_F(LevelsTest, ABrokenSceneBuildsNothing) {
    Write("shop.json", R"({"objects": [{"name": "Fine"}, {"components": [{"type": "Teapot"}]}]})");
    // Opening succeeds although shop.json is broken, because scenes are not checked until they are
    // loaded or CheckScenes is called.
    ASSERT_TRUE(Levels::Open(dir.string()));
    EXPECT_FALSE(Levels::LoadScene(1));
    // The first object is sound and still must not appear: a scene is built whole or not at all.
    EXPECT_TRUE(World::Roots().empty());
}

TEST_F(LevelsTest, BrokenTemplatesAndAssetsAreReportedAtOpen) {
    // Building this template would need a copy of itself, which needs another, without end, so it
    // has to be found before any copy is made.
    Write("templates/Loop.json", R"({"children": [{"template": "Loop"}]})");
    Write("assets/bad.json", R"({"assets": [{"type": "Menu", "name": "Card"}, {"type": "Nope", "name": "x"},
        {"type": "Menu", "name": "Other", "Prices": [{"Type": "Mocha", "Cost": 1}]}]})");
    // Unlike a broken scene, a broken template or asset makes Open itself fail. Reading goes on
    // past the first problem, so one attempt lists those of several files.
    EXPECT_FALSE(Levels::Open(dir.string()));
    std::string all = Joined(Levels::Problems());
    EXPECT_NE(all.find("templates/Loop.json /children/0/template: template \"Loop\" contains a copy of itself"),
              std::string::npos) << all;
    // bad.json comes before menu.json by name and claims "Card" first, so the duplicate is
    // reported in menu.json, the later file.
    EXPECT_NE(all.find("assets/menu.json /assets/0/name: duplicate asset name \"Card\""), std::string::npos) << all;
    EXPECT_NE(all.find("assets/bad.json /assets/1/type: unknown asset type \"Nope\""), std::string::npos) << all;
    EXPECT_NE(all.find("/assets/2/Prices/0/Cost: unknown field \"Cost\""), std::string::npos) << all;
}

// `count` copies of `open` + `inner` + `count` copies of `close`.
std::string Nested(size_t count, const std::string& open, const std::string& inner, const std::string& close) {
    std::string out;
    // Reserves the exact final length, since cases ask for up to 100000 repeats.
    out.reserve(count * (open.size() + close.size()) + inner.size());
    for (size_t i = 0; i < count; ++i) out += open;
    out += inner;
    for (size_t i = 0; i < count; ++i) out += close;
    return out;
}

// A number list written as JSON: [0, 1, 2, ...] or, as pairs, [[0, 0], [1, 1], ...].
std::string Series(size_t count, bool pairs) {
    std::string out = "[";
    for (size_t i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        // The comma goes in front of every entry but the first, so there is no trailing one, which
        // JSON does not allow. A count of 0 gives "[]".
        out += (i ? "," : "") + (pairs ? "[" + n + "," + n + "]" : n);
    }
    return out + "]";
}

// The fields go in as raw JSON right after a comma, so the argument must hold at least one member.
// Problems in them have paths that begin with /objects/0/components/0.
std::string SceneWith(const std::string& kettleFields) {
    return R"({"objects": [{"name": "K", "components": [{"type": "Kettle", )" + kettleFields + "}]}]}";
}

// Takes raw members after a comma, as SceneWith does. It adds no "scenes" itself, so that cases
// can leave the list out or break it; others pass kScenes.
std::string SettingsWith(const std::string& members) {
    return R"({"layers": ["Default", "A", "B"], )" + members + "}";
}
const std::string kScenes = R"("scenes": ["boot.json", "shop.json"])";

// Absurd and malformed data, in every kind of level file: each gives one clear problem
// with its file, JSON path and (where one was broken) the limit, never a crash or a hang.
TEST_F(LevelsTest, OutOfRangeDeepAndOversizedDataIsReportedWithFileAndPath) {
    struct Case {
        const char* name;
        std::string file;  // written with `text`; "<folder>" makes it a folder, "<none>" removes it
        std::string text;
        std::string expect;
        // Checking the settings file checks the whole level, which is why a fault in a scene,
        // template or asset file can be found with this default.
        std::string check = "settings.json";  // what the checker is given
        std::vector<std::pair<std::string, std::string>> others = {};  // more files to write
    };
    // Three levels of copies, each 30 objects deep: fine alone, too deep together.
    auto chain = [](int from) {
        std::vector<std::pair<std::string, std::string>> files;
        for (int i = from; i < 4; ++i)
            files.emplace_back("templates/T" + std::to_string(i) + ".json",
                               Nested(30, R"({"children": [)",
                                      i < 3 ? R"({"template": "T)" + std::to_string(i + 1) + "\"}" : "{}", "]}"));
        return files;
    };
    // The number cases are refused at different stages: 1e400 does not fit a double, 1e39 fits a
    // double but not a float, and 3000000000 fits 64 bits but not an int. "deep value" appears
    // twice with the same text, once for the path and once for the limit, as a case holds a single
    // expected fragment. Array and curve lengths have separate limits, 4096 entries and 256 keys.
    // The scene list cases cover what a name may not be: empty, absent, outside the folder, a
    // folder, or a file of another kind.
    const std::vector<Case> cases = {
        // Numbers beyond a double, beyond the field's type.
        {"double overflow", "settings.json", SettingsWith(kScenes + R"(, "physicsStep": 1e400)"),
         "settings.json /physicsStep: the number 1e400 is beyond the range of a double"},
        {"negative double overflow", "shop.json", SceneWith(R"("Heat": -1e400)"),
         "shop.json /objects/0/components/0/Heat: the number -1e400 is beyond the range of a double"},
        {"float overflow", "shop.json", SceneWith(R"("Heat": 1e39)"),
         "shop.json /objects/0/components/0/Heat: expected a number within +-3.40282e+38 (the range of the field), got 1e+39"},
        {"int overflow", "shop.json", SceneWith(R"("Cups": 3000000000)"),
         "/Cups: expected an integer from -2147483648 to 2147483647 (the range of the field), got 3000000000"},
        {"beyond 64 bits", "shop.json", SceneWith(R"("Cups": 18446744073709551615)"), "/Cups: expected an integer"},
        {"vector entry", "shop.json", SceneWith(R"("Offset": [0, 1e39, 0])"),
         "/Offset: expected 3 numbers [x, y, z] within +-3.4e38"},
        {"position", "shop.json", R"({"objects": [{"transform": {"position": [0, 0, -1e39]}}]})",
         "shop.json /objects/0/transform/position: expected 3 numbers"},
        {"uniform scale", "templates/Pot.json", R"({"transform": {"scale": 1e300}})",
         "templates/Pot.json /transform/scale: expected a number within"},
        {"asset record", "assets/menu.json", R"({"assets": [{"type": "Menu", "name": "Card",
             "Prices": [{"Type": "Mocha", "Count": 1e10}]}]})",
         "assets/menu.json /assets/0/Prices/0/Count: expected an integer"},
        // Nesting, in a value and in objects, and through copies of templates.
        {"deep value", "shop.json", SceneWith(R"("Label": )" + Nested(100000, "[", "", "]")),
         "shop.json /objects/0/components/0/Label/0/0/0"},
        {"deep value limit", "shop.json", SceneWith(R"("Label": )" + Nested(100000, "[", "", "]")),
         ": values nested deeper than 64 levels (the limit)"},
        {"deep children", "shop.json",
         R"({"objects": [)" + Nested(20000, R"({"children": [)", "{}", "]}") + "]}",
         "values nested deeper than 64 levels (the limit)"},
        {"deep copies", "templates/T0.json", chain(0)[0].second,
         "templates/T0.json /: objects nested more than 64 levels deep, counting the insides of template copies",
         "settings.json", chain(1)},
        // The physics step, arrays and curves.
        {"tiny step", "settings.json", SettingsWith(kScenes + R"(, "physicsStep": 1e-9)"),
         "settings.json /physicsStep: expected a physics step from 0.001 to 0.1 seconds (the limit), got 1e-09"},
        {"tinier step", "settings.json", SettingsWith(kScenes + R"(, "physicsStep": 1e-30)"),
         "settings.json /physicsStep: expected a physics step from 0.001 to 0.1 seconds (the limit)"},
        {"long step", "settings.json", SettingsWith(kScenes + R"(, "physicsStep": 0.5)"),
         "/physicsStep: expected a physics step from 0.001 to 0.1 seconds (the limit), got 0.5"},
        {"long array", "shop.json", SceneWith(R"("Levels": )" + Series(5000, false)),
         "shop.json /objects/0/components/0/Levels: 5000 entries, more than the 4096 a level may give (the limit)"},
        {"long curve", "shop.json", SceneWith(R"("Rate": )" + Series(100000, true)),
         "shop.json /objects/0/components/0/Rate: 100000 curve keys, more than the 256 a level may give (the limit)"},
        {"key twice", "shop.json", R"({"objects": [{"name": "A", "name": "B"}]})",
         "shop.json /objects/0/name: \"name\" is written twice in the same object"},
        // The settings file and its scene list.
        {"settings empty", "settings.json", "", "settings.json: not valid JSON: parse error at line 1"},
        {"settings cut short", "settings.json", R"({"scenes": ["boot.json")", "settings.json: not valid JSON"},
        {"settings NaN", "settings.json", "NaN", "settings.json: not valid JSON"},
        {"settings array", "settings.json", "[]", "settings.json /: expected an object of settings, got array"},
        {"settings folder", "settings.json", "<folder>", "settings.json: a folder, not a file"},
        {"settings missing", "settings.json", "<none>", "settings.json: missing"},
        {"no scene list", "settings.json", SettingsWith(R"("physicsStep": 0.02)"),
         "settings.json /: no \"scenes\": the list of scene files by build index"},
        {"empty scene list", "settings.json", SettingsWith(R"("scenes": [])"), "settings.json /scenes: expected at least the boot scene"},
        {"scene list of the wrong type", "settings.json", SettingsWith(R"("scenes": "boot.json")"),
         "settings.json /scenes: expected an array of a string"},
        {"scene of the wrong type", "settings.json", SettingsWith(R"("scenes": ["boot.json", 1])"),
         "settings.json /scenes/1: expected a string, got integer"},
        {"empty scene name", "settings.json", SettingsWith(R"("scenes": ["boot.json", ""])"),
         "settings.json /scenes/1: an empty scene name"},
        {"missing scene", "settings.json", SettingsWith(R"("scenes": ["boot.json", "cafe.json"])"),
         "settings.json /scenes/1: no scene file \"cafe.json\" in the levels folder"},
        {"scene up and out", "settings.json", SettingsWith(R"("scenes": ["boot.json", "../../.."])"),
         "settings.json /scenes/1: \"../../..\" leaves the levels folder"},
        {"scene elsewhere", "settings.json", SettingsWith(R"("scenes": ["/etc/hostname"])"),
         "settings.json /scenes/0: \"/etc/hostname\" leaves the levels folder"},
        {"template as scene", "settings.json", SettingsWith(R"("scenes": ["boot.json", "templates/Pot.json"])"),
         "settings.json /scenes/1: \"templates/Pot.json\" is a template file, not a scene"},
        {"asset as scene", "settings.json", SettingsWith(R"("scenes": ["boot.json", "assets/menu.json"])"),
         "settings.json /scenes/1: \"assets/menu.json\" is an asset file, not a scene"},
        {"settings as scene", "settings.json", SettingsWith(R"("scenes": ["boot.json", "settings.json"])"),
         "settings.json /scenes/1: \"settings.json\" is the settings file, not a scene"},
        {"folder as scene", "settings.json", SettingsWith(R"("scenes": ["boot.json", "templates"])"),
         "settings.json /scenes/1: \"templates\" is a folder, not a scene file"},
        // Template and asset files and folders.
        {"missing template file", "templates/Pot.json", kPot, "templates/Nope.json: no such file", "templates/Nope.json"},
        {"missing asset file", "assets/menu.json", kAssets, "assets/none.json: no such file", "assets/none.json"},
        {"assets not a folder", "assets", "a file", "assets: not a folder (shared assets live in assets/*.json)"},
        {"templates not a folder", "templates", "a file", "templates: not a folder (templates live in templates/*.json)"},
        {"template file a folder", "templates/Pot.json", "<folder>", "templates/Pot.json: a folder, not a file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases delete files and swap them for folders, so each starts from a newly written level;
        // otherwise one case's damage would show up in the next.
        StartOver();
        if (c.text == "<folder>" || c.text == "<none>" || fs::is_directory(dir / c.file)) fs::remove_all(dir / c.file);
        if (c.text == "<folder>") fs::create_directories(dir / c.file);
        else if (c.text != "<none>") Write(c.file, c.text);
        // Written last, into the level that already holds the case's own file.
        for (const auto& [file, text] : c.others) Write(file, text);
        const std::string check = (dir / c.check).string();
        const std::string all = Joined(Levels::Check(check));
        // Only the presence of the fragment is tested, not the number of problems, as one fault
        // may bring others with it. The output is cut at 2000 characters because some of these
        // inputs are huge.
        EXPECT_NE(all.find(c.expect), std::string::npos) << "wanted " << c.expect << "\n" << all.substr(0, 2000);
    }
    // The check keeps nothing open and the untouched level is still fine.
    StartOver();
    // An empty text means no problems. It also shows that the folder StartOver makes is sound, so
    // the problems found above come from the cases and not from the setup.
    EXPECT_EQ(Joined(Levels::Check((dir / "settings.json").string())), "");
}

// The scene that runs is the scene that was checked, read once: a file changed after the
// check changes nothing until the level is opened again.
TEST_F(LevelsTest, CheckedScenesLoadAsTheyWereChecked) {
    Write("shop.json", R"({"objects": [{"name": "Checked"}]})");
    ASSERT_TRUE(Levels::Open(dir.string()));
    ASSERT_TRUE(Levels::CheckScenes()) << Joined(Levels::Problems());
    EXPECT_TRUE(World::Roots().empty());  // checking builds nothing that stays
    // Spoils the file after the check, so the load below can only succeed if it uses what
    // CheckScenes already read.
    Write("shop.json", "not even JSON");
    ASSERT_TRUE(Levels::LoadScene(1)) << Joined(Levels::Problems());
    EXPECT_NE(World::Find("Checked"), nullptr);

    // Opening again drops the scenes that were kept, so shop.json is now read in its spoiled form,
    // and the new third scene has no file at all.
    Write("settings.json", SettingsWith(R"("scenes": ["boot.json", "shop.json", "gone.json"])"));
    ASSERT_TRUE(Levels::Open(dir.string()));
    EXPECT_FALSE(Levels::CheckScenes());
    const auto& problems = Levels::Problems();
    // Both are listed, in scene order: the unreadable shop.json does not keep the check from
    // reaching index 2.
    ASSERT_EQ(problems.size(), 2u) << Joined(problems);
    // rfind with position 0 tests whether the line starts with this text; the rest of the parser's
    // message is left open.
    EXPECT_EQ(problems[0].rfind("shop.json: not valid JSON: parse error at line 1", 0), 0u) << problems[0];
    EXPECT_EQ(problems[1], "settings.json /scenes/2: no scene file \"gone.json\" in the levels folder");
}

}  // namespace
