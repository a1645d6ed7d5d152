// Stations in level data: a placed roaster copy keys its intake by the copy's guid, and the
// checker reports what a designer can get wrong about containers and spawners.
#include <filesystem>

#include "StationFixtures.h"
#include "platform/data/Levels.h"
#include "stations/Container_Grid_Layer.h"
#include "stations/Container_PreDefiend.h"
#include "stations/ItemSpawner_grid.h"

namespace {

// The fixture folder beside this file (the build's test-data folder is shared by all tests).
const std::string kLevels = (std::filesystem::path(__FILE__).parent_path() / "data" / "levels").string();

class StationLevelTest : public StationsTest {
protected:
    void TearDown() override {
        Levels::Close();
        StationsTest::TearDown();
    }
    static std::string Joined(const std::vector<std::string>& lines) {
        std::string s;
        for (const auto& l : lines) s += l + "\n";
        return s;
    }
};

TEST_F(StationLevelTest, APlacedCopyKeysItsIntakeByTheCopysGuid) {
    ASSERT_TRUE(Levels::Open(kLevels)) << Joined(Levels::Problems());
    ASSERT_TRUE(Levels::LoadScene(1)) << Joined(Levels::Problems());
    GameObject* roaster = World::Find("Roaster 1");
    ASSERT_NE(roaster, nullptr);
    auto* intake = roaster->GetComponentInChildren<Container_Grid_Layer>();
    ASSERT_NE(intake, nullptr);
    EXPECT_EQ(intake->TargetGUID.Get(), roaster);  // remapped from the template to the copy
    EXPECT_EQ(intake->SaveKey(), "0f8e3a2c-1b4d-4e5f-8a9b-0c1d2e3f4a5b_Container_Bean_red");
    EXPECT_EQ(intake->MaxAmount, 12);

    auto* shelf = World::Find("DriveThroughWindow")->GetComponentInChildren<Container_PreDefiend>();
    ASSERT_NE(shelf, nullptr);
    EXPECT_EQ(shelf->SaveKey(), "1a2b3c4d-5e6f-4a7b-8c9d-0e1f2a3b4c5d_Container_Cup");
    EXPECT_EQ(shelf->FreeSpaces.size(), 2u);

    // A saved intake refills from the catalogue's template when the scene starts.
    Prefs::SetInt(intake->SaveKey(), 10);
    Frames(1);
    EXPECT_EQ(intake->StackSize(), 10);
    EXPECT_EQ(intake->ContainedItems.front()->gameObject()->Name(), "Bean_red 0");
    EXPECT_TRUE(intake->TotalDisks.front()->ActiveSelf());
    EXPECT_EQ(intake->CounterText(), "10/12");

    auto* output = World::Find("CoffeeOutput")->GetComponent<ItemSpawner_grid>();
    output->Initiate();
    EXPECT_EQ(output->SaveKey(), "7c1d2e3f-4a5b-4c6d-9e0f-a1b2c3d4e5f6");
    EXPECT_EQ(output->SpaceCount(), 6);
}

TEST_F(StationLevelTest, TheCheckerReportsEveryStationMistake) {
    EXPECT_EQ(Joined(Levels::Check(kLevels + "/stations.json")), "");
    const auto problems = Levels::Check(kLevels + "/broken.json");
    const std::string all = Joined(problems);
    const char* expected[] = {
        "'Intake' (Container_Grid): DepleteRate must be 0 or more seconds, is -1\n",
        "'Intake' (Container_Grid): needs TypeData",
        "'Intake' (Container_Grid): its TargetGUID object 'Owner' needs a \"guid\"",
        "'Intake' (Container_Grid): CellsCount needs at least 1 cell along each axis, is [2, 0, 2]",
        "'Tray' (Container_Grid_Layer): needs TargetGUID",
        "'Tray' (Container_Grid_Layer): ColumnCount must be 1 or more, is 0",
        "'Tray' (Container_Grid_Layer): needs a trigger Collider on its own object",
        "'Shelf' (Container_PreDefiend): its TargetGUID object 'Owner' needs a \"guid\"",
        "'Shelf' (Container_PreDefiend): CupPlaces needs 3 entries (DefaultMax 3), has 1",
        "'Output' needs a \"guid\" for its ItemSpawner_grid",
        "'Output' (ItemSpawner_grid): needs TargetItem",
        "'Output' (ItemSpawner_grid): DefaultMaxIndex must be 0 or more, is -2",
        "'Chute' (ItemSpawner_Throw): MaxLying is 0, needs 1..1000",
        "'Chute' (ItemSpawner_Throw): needs TargetItem",
    };
    for (const char* e : expected) EXPECT_NE(all.find(e), std::string::npos) << "wanted: " << e << "\n" << all;
    EXPECT_EQ(problems.size(), std::size(expected)) << all;
    // Every line says where: the file and the JSON path of the component.
    EXPECT_NE(all.find("broken.json /objects/0/children/0/components/1: 'Intake'"), std::string::npos) << all;
}

}  // namespace
