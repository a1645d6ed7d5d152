// Spend areas, cash areas and tiles in level data: what the checker refuses, and a placed
// area that links what it sells by its object.
#include <filesystem>

#include "SpendFixtures.h"
#include "platform/data/Levels.h"
#include "spending/Tile.h"

namespace {

// Built from __FILE__, so the level data is looked up beside this source file, whatever directory
// the tests are started from.
const std::string kLevels = (std::filesystem::path(__FILE__).parent_path() / "data" / "levels").string();

class SpendLevelTest : public SpendTest {
protected:
    // Levels::Close runs before the base teardown clears the save hooks and the wallet. It also
    // runs after the checker test, which never calls Open itself.
    void TearDown() override {
        Levels::Close();
        SpendTest::TearDown();
    }
    // Each line gets a newline, the last one too. No problems therefore give exactly "", and an
    // expected text can end in \n to pin where a message stops, as "is -1\n" does.
    static std::string Joined(const std::vector<std::string>& lines) {
        std::string s;
        for (const auto& l : lines) s += l + "\n";
        return s;
    }
};

TEST_F(SpendLevelTest, TheCheckerRefusesWhatCouldNeverBeBoughtOrPaid) {
    // Comparing the joined text with "" instead of testing for emptiness makes a failure print the
    // problems themselves.
    EXPECT_EQ(Joined(Levels::Check(kLevels + "/shop.json")), "");
    const auto problems = Levels::Check(kLevels + "/broken.json");
    const std::string all = Joined(problems);
    const char* expected[] = {
        "'OpenTile' (Tile): TileItems[0] links 'Rock' (BoxCollider), which is not a tile item: it must implement ITileItem",
        "'OpenTile' (Tile): TileItems[1] links nothing",
        "'RockArea' (BuildArea): DepleteRate must be 0 or more seconds, is -1\n",
        "'RockArea' (BuildArea): UnlockTarget links 'Rock' (BoxCollider), which cannot be bought: it must implement ISpendable",
        "'RockArea' (BuildArea): RequiredItems[0] asks for 0 Cup: Count must be 1 or more",
        "'RockArea' (BuildArea): RequiredItems[1] names Cup a second time",
        "'OpenArea' (BuildArea): needs ResourceCollectPoint",
        "'OpenArea' (BuildArea): needs a trigger Collider on its own object",
        "'OpenArea' (BuildArea): saves its progress (saveMode Permanant) and needs a \"guid\"",
        "'OpenArea' (BuildArea): RequiredItems is empty",
        "'OpenArea' (BuildArea): UnlockTarget 'OpenTile' (Tile) starts active: give it \"active\": false",
        "'Order' (UpgradeArea): needs UnlockTarget",
        "'RockSale' needs a \"guid\" for its CashArea",
        "'RockSale' (CashArea): Target links 'Rock' (BoxCollider), which cannot be bought",
        "'RockSale' (CashArea): needs Cash_pref",
        "'RockSale' (CashArea): needs CollectPoint",
        "'RockSale' (CashArea): CashSpawnRate must be 0 or more seconds, is -0.5",
        "'RockSale' (CashArea): VPCCurve(0) is 0.5: the first banknote must be worth at least 1",
        "'RockSale' (CashArea): needs a trigger Collider on its own object",
    };
    // Each entry needs to be only a part of the output, so the file and path in front of a message
    // stay out of the table.
    for (const char* e : expected) EXPECT_NE(all.find(e), std::string::npos) << "wanted: " << e << "\n" << all;
    // The search above catches a missing problem and this count catches an extra one, so a new
    // mistake in broken.json needs its own entry in the table.
    EXPECT_EQ(problems.size(), std::size(expected)) << all;
    // One full prefix is checked here: the file name, then the path to the component inside the
    // JSON.
    EXPECT_NE(all.find("broken.json /objects/3/components/1: 'RockArea'"), std::string::npos) << all;
}

TEST_F(SpendLevelTest, APlacedAreaFindsWhatItSellsThroughALinkToItsObject) {
    ASSERT_TRUE(Levels::Open(kLevels)) << Joined(Levels::Problems());
    ASSERT_TRUE(Levels::LoadScene(1)) << Joined(Levels::Problems());
    // One frame lets the placed area start before its state is read.
    Frames(1);
    GameObject* areaObject = World::Find("GardenArea");
    ASSERT_NE(areaObject, nullptr);
    auto* area = areaObject->GetComponent<CashArea>();
    ASSERT_NE(area, nullptr);
    // The link names the garden object, whose first component is its floor collider.
    ASSERT_NE(area->Target.Get(), nullptr);
    // Target may hold any component of the garden, so the test goes through its object to reach
    // the Tile that the area should have picked.
    GameObject* garden = area->Target->gameObject();
    EXPECT_EQ(garden->Name(), "Garden");
    EXPECT_EQ(area->TargetBuilding.Get(), garden->GetComponent<Tile>());
    // The save key is the area's guid with "Cash" appended.
    EXPECT_EQ(area->Key(), "5d2c8a41-7e3b-4f90-a1c6-2b8e9d0f3a47Cash");
    EXPECT_EQ(area->CurrentAmount, 20);
    EXPECT_TRUE(area->gameObject()->ActiveSelf());
    // Nothing is paid yet: the area shows and what it sells stays hidden.
    EXPECT_FALSE(garden->ActiveSelf());
}

}  // namespace
