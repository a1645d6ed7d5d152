// The item catalogue: the lookup map built once, a duplicate row, kinds without a row,
// what the level checker says about item data, and the catalogue the game ships with.
#include <filesystem>
#include <fstream>

#include "ItemFixtures.h"
#include "items/ItemTypeData.h"
#include "items/UpgradeCost.h"
#include "platform/data/Levels.h"

#include "support/LevelFolder.h"

namespace fs = std::filesystem;

namespace {

// Fixture with a catalogue built in memory instead of loaded from level data. Tests fill RawData
// themselves and must do so before the first lookup, because that is when the map is made. The red
// bean and the cup serve as templates that rows can link.
class ItemCatalogueTest : public ItemsTest {
protected:
    ItemTypeData data;
    Item* red = nullptr;
    Item* cup = nullptr;
    void SetUp() override {
        ItemsTest::SetUp();
        data.SetName("Items");
        red = MakeTemplate(TemplateSpec{});
        TemplateSpec c;
        c.name = "Cup";
        c.type = ItemType::Cup;
        c.carry = ItemCarryType::Hand;
        cup = MakeTemplate(c);
    }
    // Builds one catalogue row. The type and carry type are passed separately from the prefab, so
    // a test can make a row contradict its template.
    static ItemData Row(ItemType t, ItemCarryType c, Item* prefab, const char* icon) {
        ItemData d;
        d.Type = t;
        d.CarryType = c;
        d.Prefab = prefab;
        d.Icon = Sprite{icon};
        return d;
    }
};

TEST_F(ItemCatalogueTest, TheFirstLookupBuildsTheMapOnce) {
    data.RawData = {Row(ItemType::Bean_red, ItemCarryType::Back, red, "icon_bean_red"),
                    Row(ItemType::Cup, ItemCarryType::Hand, cup, "icon_cup")};
    EXPECT_EQ(data.Data, nullptr);
    EXPECT_EQ(data.GetIcon(ItemType::Cup).name, "icon_cup");
    ASSERT_NE(data.Data, nullptr);
    // The address is kept to show that later lookups use the same map and do not build another.
    const auto* built = data.Data.get();
    EXPECT_EQ(data.Data->size(), 2u);

    // Later edits are not seen: the map stays as it was built.
    data.RawData[1].CarryType = ItemCarryType::Back;
    data.RawData.push_back(Row(ItemType::Bean_brown, ItemCarryType::Back, red, "icon_bean_brown"));
    EXPECT_EQ(data.GetCarryType(ItemType::Cup), ItemCarryType::Hand);
    EXPECT_EQ(data.GetPrefab(ItemType::Bean_red), red);
    EXPECT_EQ(data.Data.get(), built);
    EXPECT_EQ(data.Data->size(), 2u);
}

TEST_F(ItemCatalogueTest, KindsWithoutARowHaveNothingAndSaySo) {
    data.RawData = {Row(ItemType::Bean_red, ItemCarryType::Back, red, "icon_bean_red"),
                    Row(ItemType::Cup, ItemCarryType::Hand, cup, "icon_cup")};
    Log::Capture logs;
    EXPECT_EQ(data.GetPrefab(ItemType::Cash), nullptr);
    EXPECT_FALSE(bool(data.GetIcon(ItemType::Cash)));
    // A carry type has no value for "none", so a kind without a row is answered with Back. The log
    // is what tells this apart from a real answer.
    EXPECT_EQ(data.GetCarryType(ItemType::Bean_brown), ItemCarryType::Back);
    // One message per lookup: the prefab and the icon of Cash were both asked for.
    EXPECT_EQ(logs.Count("item catalogue 'Items' has no row for Cash"), 2);
    EXPECT_EQ(logs.Count("has no row for Bean_brown"), 1);
}

// Rows 0 and 1 enter the map, row 2 repeats Bean_red and ends the build, so row 3 is never read.
// That leaves two entries, and Bean_brown counts as a kind without a row.
TEST_F(ItemCatalogueTest, ASecondRowForAKindStopsTheBuildThere) {
    data.RawData = {Row(ItemType::Bean_red, ItemCarryType::Back, red, "a"),
                    Row(ItemType::Cup, ItemCarryType::Hand, cup, "b"),
                    Row(ItemType::Bean_red, ItemCarryType::Hand, red, "c"),
                    Row(ItemType::Bean_brown, ItemCarryType::Back, red, "d")};
    Log::Capture logs;
    EXPECT_EQ(data.GetIcon(ItemType::Bean_red).name, "a");  // the first row stays
    EXPECT_EQ(logs.Count("a second row for Bean_red"), 1);
    EXPECT_EQ(data.Data->size(), 2u);
    EXPECT_EQ(data.GetPrefab(ItemType::Bean_brown), nullptr);  // after the duplicate: left out
    data.GetIcon(ItemType::Cup);
    EXPECT_EQ(logs.Count("a second row for Bean_red"), 1);  // not rebuilt
}

TEST_F(ItemCatalogueTest, ARowWhoseTemplateDisagreesIsReported) {
    // The template is a hand item while the row says Back. InitData is called directly, since
    // building the map is enough to trigger the comparison.
    data.RawData = {Row(ItemType::Cup, ItemCarryType::Back, cup, "icon_cup")};
    Log::Capture logs;
    data.InitData();
    EXPECT_TRUE(logs.Contains("the Cup row (Back) links template 'Cup', an item of type Cup carried on Hand"));
}

// A levels folder in a temp directory, for what the loader and checker say.
class ItemLevelTest : public EngineTest, protected LevelFolder {
protected:
    // Writes the smallest set of files the tests share: settings, an empty boot scene and one
    // valid Bean template. The settings list the "Item" layer because the template uses it.
    void SetUp() override {
        EngineTest::SetUp();
        MakeLevelFolder("items");
        Write("settings.json", R"({"layers": ["Default", "Item"], "scenes": ["boot.json", "shop.json"]})");
        Write("boot.json", R"({"objects": []})");
        Write("templates/Bean.json", R"({"tag": "Item", "layer": "Item", "components": [
            {"type": "SphereCollider", "radius": 0.15}, {"type": "Rigidbody", "isKinematic": true},
            {"type": "Item", "Type": "Bean_red", "CarryType": "Back", "MoveDuration": 0.25, "ArcAmount": [0.5, 1.2]}]})");
    }
    // Undoes the setup in reverse: the levels are closed before their folder is removed.
    void TearDown() override {
        Levels::Close();
        EngineTest::TearDown();
        RemoveLevelFolder();
    }
    // Joins all problems into one text, so that a test can search for a message without depending
    // on their order or number.
    std::string Problems() {
        std::string s;
        for (auto& p : Levels::Problems()) s += p + "\n";
        return s;
    }
};

TEST_F(ItemLevelTest, TheCheckerReportsItemDataMistakesWithFileAndPath) {
    // Row 1 lacks its template and row 2 repeats Bean_red. Row 3 lacks a template too, but as Cash
    // it is allowed to.
    Write("assets/items.json", R"({"assets": [{"type": "ItemTypeData", "name": "Items", "RawData": [
        {"Type": "Bean_red", "CarryType": "Back", "Prefab": {"template": "Bean"}, "Icon": "icon_bean_red"},
        {"Type": "Cup", "CarryType": "Hand", "Icon": "icon_cup"},
        {"Type": "Bean_red", "CarryType": "Back", "Prefab": {"template": "Bean"}},
        {"Type": "Cash", "CarryType": "Back", "Icon": "icon_cash"}]}]})");
    Write("templates/Naked.json", R"({"components": [{"type": "Item", "Type": "Cup"}]})");
    // One carrier with several mistakes at once: a null layout link, zero counts in both layouts,
    // an empty capacity list and a negative capacity. All have to be reported in the same run.
    Write("templates/Porter.json", R"({"components": [
        {"type": "TestCarrier", "RawCarryDatas": [{"ref": "back"}, null]}],
      "children": [
        {"name": "Back", "components": [{"type": "CarryData_Column", "id": "back", "ColumnCount": 0,
                                          "CapacityLevels": []}]},
        {"name": "Hands", "components": [{"type": "CarryData_Line", "ColumnMax": 0, "CapacityLevels": [2, -1]}]}]})");
    // Opening fails because problems were found, but the list of them stays readable afterwards.
    EXPECT_FALSE(Levels::Open(dir.string()));
    const std::string all = Problems();
    // Each entry is a part of a message: most name the file and the JSON path down to the faulty
    // element, with rows and components counted from 0.
    for (const char* expected : {
             "items.json /assets/0/RawData/2: a second row for Bean_red",
             "items.json /assets/0/RawData/1/Prefab: the row for Cup needs an Item template",
             "Naked.json /components/0: 'Naked': an Item needs a Collider on its own object",
             "Naked.json /components/0: 'Naked': an Item needs a Rigidbody on its own object",
             "Porter.json /components/0: 'Porter': RawCarryDatas[1] links no CarryData",
             "Porter.json /children/0/components/0: 'Back': ColumnCount is 0, must be 1 or more",
             "'Back': CapacityLevels needs at least one entry (level 0)",
             "Porter.json /children/1/components/0: 'Hands': ColumnMax is 0, must be 1 or more",
             "'Hands': CapacityLevels[1] is -1, must be 0 or more",
         })
        EXPECT_NE(all.find(expected), std::string::npos) << "missing: " << expected << "\nin:\n" << all;
    // The Cash row may go without a template: it only lends its icon.
    EXPECT_EQ(all.find("RawData/3"), std::string::npos) << all;
}

TEST_F(ItemLevelTest, RecordsReadFromLevelData) {
    Write("shop.json", R"({"objects": []})");
    Value v;
    std::string error;
    ASSERT_TRUE(Value::ParseJson(R"({"Items": [{"Type": "Bean_brown", "Count": 15}, {"Type": "Cup", "Count": 2}]})", v,
                                 error));
    UpgradeCost cost;
    ReadContext ctx;
    // Reads the record straight from a parsed value, without opening any levels; the context
    // collects the problems.
    ASSERT_TRUE(FieldTraits<UpgradeCost>::Read(cost, v, ctx));
    ASSERT_EQ(cost.Items.size(), 2u);
    EXPECT_EQ(cost.Items[0].Type, ItemType::Bean_brown);
    EXPECT_EQ(cost.Items[0].Count, 15);
    EXPECT_EQ(cost.Items[1].Type, ItemType::Cup);
    // "Tea" is valid JSON but no item kind, so parsing succeeds and the failure comes from reading
    // the record.
    ASSERT_TRUE(Value::ParseJson(R"({"Type": "Tea", "Count": 1})", v, error));
    RequiredItem bad;
    EXPECT_FALSE(FieldTraits<RequiredItem>::Read(bad, v, ctx));
    ASSERT_FALSE(ctx.problems.empty());
    EXPECT_NE(ctx.problems[0].find("expected one of Bean_red, Bean_brown, Cup, Cash"), std::string::npos);
}

// The shipped level: every kind the catalogue makes comes from a template that agrees
// with its row, and the templates fly the way the look-and-feel notes ask.
TEST(ShippedItems, CatalogueAndTemplatesAgree) {
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty list after a successful open.
    ASSERT_TRUE(Levels::Open(COFFEE_SOURCE_LEVELS)) << Levels::Problems().front();
    auto* items = Levels::Get<ItemTypeData>("ItemTypeData");
    ASSERT_NE(items, nullptr);
    struct Case {
        ItemType type;
        ItemCarryType carry;
        const char* prefab;
        const char* icon;
    } cases[] = {
        {ItemType::Bean_red, ItemCarryType::Back, "Bean_red", "icon_bean_red"},
        {ItemType::Bean_brown, ItemCarryType::Back, "Bean_brown", "icon_bean_brown"},
        {ItemType::Cup, ItemCarryType::Hand, "Cup", "icon_cup"},
    };
    // Capturing starts after the levels are open, so the check for an empty log at the end covers
    // the lookups alone.
    Log::Capture logs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefab);
        EXPECT_EQ(items->GetCarryType(c.type), c.carry);
        EXPECT_EQ(items->GetIcon(c.type).name, c.icon);
        Item* prefab = items->GetPrefab(c.type);
        ASSERT_NE(prefab, nullptr);
        // Compares object identity: the row must link the very template that the levels hold under
        // this name, not a copy of it.
        EXPECT_EQ(prefab->gameObject(), Levels::Template(c.prefab));
        EXPECT_EQ(prefab->Type, c.type);
        EXPECT_EQ(prefab->CarryType, c.carry);
        // The flight time must lie between 0.2 and 0.35 seconds, both included.
        EXPECT_GE(prefab->MoveDuration, 0.2f);
        EXPECT_LE(prefab->MoveDuration, 0.35f);
        EXPECT_GT(prefab->ArcAmount.x, 0);  // curved flights
        EXPECT_GE(prefab->initialPoolSize, 1);
        EXPECT_EQ(prefab->gameObject()->Tag(), "Item");
        EXPECT_TRUE(prefab->Graphics && prefab->HoverObject);
    }
    // Cash is left out of the table because it has an icon but needs no template, so the template
    // checks would not apply.
    EXPECT_EQ(items->GetIcon(ItemType::Cash).name, "icon_cash");
    EXPECT_TRUE(logs.Lines().empty());
    // There is no fixture here to close the levels, so the test does it itself.
    Levels::Close();
}

}  // namespace
