// Factories in level data: a well-formed roaster passes the checker, and each way its level
// arrays, parts and prices can be wrong is refused with the field that is wrong.
#include <gtest/gtest.h>

#include "platform/data/Levels.h"
#include "support/EngineTest.h"
#include "support/LevelFolder.h"

namespace {

// Writes a small level folder to disk, runs Levels::Check over scenes in it and compares the
// problems it reports, as text, with what is wanted. SetUp lays down the settings, an empty boot
// scene, the Cup template and the catalogue, and each test then adds its own scene file. Machine()
// supplies the wiring that scenes share, so a test spells out just the Factory fields it is about.
// No factory is run here; that belongs to the tests built on FactoryTest.
class FactoryLevelTest : public EngineTest, public LevelFolder {
protected:
    // The folder has to exist before the first Write. The names written here are what Machine()'s
    // JSON refers to: "Cup" as a template and "Catalogue" as an asset.
    void SetUp() override {
        EngineTest::SetUp();
        MakeLevelFolder("factory");
        Write("settings.json", R"({"layers": ["Default", "Item", "Area"], "physicsStep": 0.02,
                                   "scenes": ["boot.json", "roaster.json"]})");
        Write("boot.json", R"({"objects": []})");
        Write("templates/Cup.json", R"({"name": "Cup", "tag": "Item",
            "components": [{"type": "Item", "Type": "Cup", "CarryType": "Hand", "MoveDuration": 0.2},
                           {"type": "SphereCollider", "radius": 0.15}, {"type": "Rigidbody", "isKinematic": true}]})");
        // Cup is the one row. The upgrade prices below ask for Bean_red, which has no row here,
        // and the well-formed scene is still expected to pass.
        Write("assets/catalogue.json", R"({"assets": [{"type": "ItemTypeData", "name": "Catalogue",
            "RawData": [{"Type": "Cup", "CarryType": "Hand", "Prefab": {"template": "Cup"}}]}]})");
    }
    // Undoes SetUp in reverse, closing the levels before the folder they are read from is removed.
    void TearDown() override {
        Levels::Close();
        RemoveLevelFolder();
        EngineTest::TearDown();
    }

    // A machine object with an intake and an output of `cells` x 1 x 2 cells as children,
    // and `factory` (the Factory component's fields) on it.
    static std::string Machine(const std::string& name, const std::string& guid, const std::string& factory,
                               int cells = 3) {
        // Prefix for the ids in this machine, which keeps refs apart when one scene holds several:
        // "Short" gives "Short_", "Short_in" and "Short_out".
        const std::string id = name + "_";
        // The output's guid is the machine's with its first character replaced by 7, so "0f8e..."
        // gives "7f8e...". A machine guid that itself starts with 7 would therefore clash with its
        // own output.
        return R"({"id": ")" + id + R"(", "name": ")" + name + R"(", "guid": ")" + guid + R"(", "active": false,
          "components": [{"type": "Factory", "ResourceContainer": {"ref": ")" + id + R"(in"},
                          "Spawner": {"ref": ")" + id + R"(out"}, )" + factory + R"(}],
          "children": [
            {"id": ")" + id + R"(in", "name": "Intake", "components": [{"type": "BoxCollider", "isTrigger": true},
              {"type": "Container_Grid", "Type": "Cup", "TypeData": {"asset": "Catalogue"},
               "TargetGUID": {"ref": ")" + id + R"("}, "DefaultMaxAmount": 12, "CellsCount": [3, 2, 2]}]},
            {"id": ")" + id + R"(out", "name": ")" + name + R"(Output", "guid": "7)" + guid.substr(1) + R"(",
             "components": [{"type": "ItemSpawner_grid", "TargetItem": {"template": "Cup"},
                             "Cells": [)" + std::to_string(cells) + R"(, 1, 2], "Size": [0.4, 0.3, 0.4]}]}]})";
    }
};

// LevelCap 2 means levels 0 to 2, hence three entries in each level array but two prices, one per
// step up. The top StorageMax of 6 exactly fills the 3 x 1 x 2 output, so the limit itself is
// accepted. "Roaster_" is the id Machine() derives from the name.
TEST_F(FactoryLevelTest, AWellFormedRoasterPasses) {
    Write("roaster.json", R"({"objects": [)" +
                              Machine("Roaster", "0f8e3a2c-1b4d-4e5f-8a9b-0c1d2e3f4a50",
                                      R"("NeedsResource": true, "SpawnRates": [3, 2.2, 1.6], "ContainerMax": [12, 18, 24],
                                         "StorageMax": [4, 5, 6], "LevelCap": 2, "Area": {"ref": "upgrade"},
                                         "UpgradeCosts": [{"Items": [{"Type": "Bean_red", "Count": 15}]},
                                                          {"Items": [{"Type": "Bean_red", "Count": 30}]}])") +
                              R"(,
      {"id": "upgrade", "name": "Upgrade", "guid": "5d2c8a41-7e3b-4f90-a1c6-2b8e9d0f3a47",
       "components": [{"type": "BoxCollider", "isTrigger": true},
                      {"type": "UpgradeArea", "saveMode": "Temporary", "UnlockTarget": {"ref": "Roaster_"},
                       "ResourceCollectPoint": {"ref": "upgrade_point"}}],
       "children": [{"id": "upgrade_point", "name": "Point"}]}]})");
    EXPECT_EQ(Joined(Levels::Check((dir / "roaster.json").string())), "");
}

// Three machines share the faults out. Short has arrays that don't fit LevelCap 2, and its zero
// SpawnRates entry is reported as well as the wrong length. Crowded has 2 x 1 x 2 = 4 cells for a
// StorageMax of 9, and an icon image without ItemData. Bare lacks its parts; its single-entry
// arrays draw no complaint with LevelCap left out.
TEST_F(FactoryLevelTest, TheCheckerRefusesArraysPartsAndPricesThatDoNotFitTheLevels) {
    Write("broken.json",
          R"({"objects": [)" +
              Machine("Short", "0f8e3a2c-1b4d-4e5f-8a9b-0c1d2e3f4a51",
                      R"("SpawnRates": [3, 0], "ContainerMax": [12], "StorageMax": [2, 2, 2], "LevelCap": 2,
                         "UpgradeCosts": [{"Items": [{"Type": "Bean_red", "Count": 0}]}])") +
              "," +
              Machine("Crowded", "0f8e3a2c-1b4d-4e5f-8a9b-0c1d2e3f4a52",
                      R"("SpawnRates": [2], "ContainerMax": [0], "StorageMax": [9], "InputItem_img": {"ref": "icon"})", 2) +
              R"(,
      {"id": "icon", "name": "Icon", "components": [{"type": "RectTransform"}, {"type": "Image"}]},
      {"name": "Bare", "components": [{"type": "Factory", "SpawnRates": [1], "ContainerMax": [1], "StorageMax": [1]}]}]})");
    const auto problems = Levels::Check((dir / "broken.json").string());
    const std::string all = Joined(problems);
    const char* expected[] = {
        "'Short' (Factory): SpawnRates needs 3 entries (LevelCap 2), has 2",
        "'Short' (Factory): ContainerMax needs 3 entries (LevelCap 2), has 1",
        "'Short' (Factory): SpawnRates[1] must be more than 0 seconds, is 0",
        "'Short' (Factory): needs Area, the upgrade area that sells its levels (LevelCap 2)",
        "'Short' (Factory): UpgradeCosts needs 2 entries (LevelCap 2), has 1",
        "'Short' (Factory): UpgradeCosts[0].Items[0] asks for 0 Bean_red: Count must be 1 or more",
        "'Crowded' (Factory): ContainerMax[0] must be 1 or more, is 0",
        "'Crowded' (Factory): StorageMax[0] is 9, more than the 4 cells of its Spawner 'CrowdedOutput'",
        "'Crowded' (Factory): needs ItemData, the catalogue its input and output icons come from",
        "'Bare' (Factory): needs ResourceContainer",
        "'Bare' (Factory): needs Spawner",
    };
    for (const char* e : expected) EXPECT_NE(all.find(e), std::string::npos) << "wanted: " << e << "\n" << all;
    // The searches above accept extra problems; the count of 11 rules them out, so a new complaint
    // about a valid field fails here.
    EXPECT_EQ(problems.size(), std::size(expected)) << all;
    // A problem also says where it sits: Short is object 0 and its Factory is component 0.
    EXPECT_NE(all.find("broken.json /objects/0/components/0: 'Short'"), std::string::npos) << all;
}

}  // namespace
