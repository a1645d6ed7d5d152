// Customers, tables, cars and the drive-through as level data writes them: a small shop that
// checks clean and serves, and what the checker refuses, each mistake named with its file and
// JSON path.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "customers/ShopFixture.h"
#include "platform/data/Levels.h"
#include "support/LevelFolder.h"

namespace {

namespace fs = std::filesystem;
// Built from __FILE__, so the shop data is looked for beside this source and not in the folder the
// tests are run from; a relative __FILE__ would still depend on that folder.
const fs::path kShop = fs::path(__FILE__).parent_path() / "data" / "shop";

// The car spawner, as the shop writes it under the drive-through building.
const std::string kCars =
    R"({"name": "Cars", "components": [{"type": "CarSpawner", "Car_prefab": {"template": "Car"}, )"
    R"("CarSpawnPoint": {"ref": "roadStart"}, "Manager": {"ref": "queue"}, "MaxCarInQueue": 3, "SpawnRate": [10, 16]}]})";

// Joins the running-shop fixture with a scratch level folder. CheckEdited fills the folder with a
// changed copy of the shop and returns the checker's findings; the copy stays on disk afterwards,
// so a test can go on to open the same level it has just checked.
class CustomerLevelTest : public ShopTest, public LevelFolder {
protected:
    // The level is closed before its folder is deleted, and the base fixture's teardown comes
    // last, the reverse of the order in which a test builds on them.
    void TearDown() override {
        Levels::Close();
        RemoveLevelFolder();
        ShopTest::TearDown();
    }
    // A file that can't be opened gives an empty string and no error here; CheckEdited then fails
    // to find its text in it and reports that.
    static std::string Read(const fs::path& p) {
        std::ifstream in(p);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // One literal text replacement. The find text must match the shop's JSON to the letter,
    // spacing included, so reformatting a data file breaks the cases that edit it. An empty
    // replace deletes the text.
    struct Edit {
        const char* file;  // inside the shop folder
        std::string find;
        std::string replace;
    };
    // The shop copied afresh with the edits made; what the checker says about its scene.
    std::string CheckEdited(const std::vector<Edit>& edits) {
        // Called many times within one test, so the folder is removed and made again each time;
        // otherwise the edits of one case would carry over into the next.
        RemoveLevelFolder();
        MakeLevelFolder("shop");
        // The flags copy the subfolders too, and replace a file that already exists where the
        // default would be an error.
        fs::copy(kShop, dir, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        // Edits run in order and each reads the file back from disk, so a second edit to the same
        // file sees the first. Moving the cars out of the building relies on this: one edit cuts
        // them out, the next appends them to the end of the object list.
        for (const Edit& e : edits) {
            std::string text = Read(dir / e.file);
            // Only the first match is changed, so the find text must be long enough to reach the
            // intended place first.
            const size_t at = text.find(e.find);
            if (at == std::string::npos) {
                // ADD_FAILURE and not ASSERT, because gtest's fatal assertions need a function
                // returning void. The test is marked failed and the remaining edits still go in.
                ADD_FAILURE() << e.file << " has no " << e.find;
                continue;
            }
            text.replace(at, e.find.size(), e.replace);
            Write(e.file, text);
        }
        return Joined(Levels::Check((dir / "shop.json").string()));
    }
};

TEST_F(CustomerLevelTest, TheShopChecksCleanAndItsCustomersAndCarsAreServed) {
    // Also prepares the folder: the unedited copy left behind by this call is what Open reads
    // next.
    ASSERT_EQ(CheckEdited({}), "");
    ASSERT_TRUE(Levels::Open(dir.string())) << Joined(Levels::Problems());
    ASSERT_TRUE(Levels::LoadScene(1)) << Joined(Levels::Problems());
    Frames(1);
    // The table is for sale and starts inactive, so the search is told to take in inactive
    // objects.
    Table* table = World::FindObjectOfType<Table>(true);
    DriveThrough* window = World::FindObjectOfType<DriveThrough>(true);
    ASSERT_NE(table, nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(table->gameObject()->ActiveSelf());
    EXPECT_EQ(CarSpawner::Instance.Get(), nullptr) << "no cars before the window is bought";

    // Unlocks both directly, with no money spent. The car spawner sits under the drive-through
    // building, so it comes to life with it, and the frame that follows lets it start and make its
    // first car.
    table->JustUnlocked();
    window->JustUnlocked();
    Frames(1);
    ASSERT_NE(CustomerSpawner::Instance.Get(), nullptr);
    CustomerSpawner::Instance->StartSpawn();
    // No frame runs between StartSpawn and this search, so the first customer must be made within
    // that call.
    auto* person = World::FindObjectOfType<Customer_Person>();
    ASSERT_NE(person, nullptr);
    // The limit stands twice: a count that reaches 900 means the customer never sat down.
    ASSERT_LT(FramesUntil([&] { return Seated(person); }, 900), 900);
    EXPECT_TRUE(person->BuyArea->gameObject()->ActiveSelf());
    // Guards against a spawned customer whose area still points at the template's customer; the
    // cast is there because Target is held as an ISpendable.
    EXPECT_EQ(person->BuyArea->Target.Get(), static_cast<ISpendable*>(person)) << "the copy's area sells its own copy";

    ASSERT_NE(CarSpawner::Instance.Get(), nullptr);
    // The next car is due 10 to 16 seconds after the first, so a count of one also relies on the
    // customer being seated before then.
    ASSERT_EQ(CarSpawner::Instance->CarsInWait.size(), 1u);
    Customer_Car* car = CarSpawner::Instance->CarsInWait[0].Get();
    ASSERT_LT(FramesUntil([&] { return window->CurrentCustomer.Get() == car; }, 900), 900);
    // Three cups is exactly the order in the car's template, so a full serving must leave the
    // shelf at 0.
    Stock(window->CupContainer.Get(), 3);
    Container* shelf = window->CupContainer.Get();
    EXPECT_EQ(shelf->StackSize(), 3);
    // The window lets go of its customer once the car has paid, so an empty CurrentCustomer marks
    // the end of the sale.
    ASSERT_LT(FramesUntil([&] { return !window->CurrentCustomer; }, 300), 300);
    EXPECT_EQ(shelf->StackSize(), 0);
    EXPECT_TRUE(car->Follower->IsMoving()) << "paid and on its way";
}

// Each case breaks one rule in an otherwise good shop. Some numbers are worked out from several
// fields: 5 per seat x 2 seats = 10 exceeds the minimum rate of 8, while the shop's own 0.5 gives
// 1. A queue of 7 needs (7 + 2) x 3.5 = 31.5 m of the 27.5 m available, while 3 needs 17.5 m.
// Others sit right on a limit: a ConsumeDuration of 0.3 and a DepleteRate of 1 are both refused.
TEST_F(CustomerLevelTest, TheCheckerRefusesWhatWouldStopTheFlowOrLoseMoney) {
    const char* shop = "shop.json";
    const char* person = "templates/Customer.json";
    const char* vip = "templates/Customer_VIP.json";
    const char* car = "templates/Car.json";
    const struct {
        const char* what;
        std::vector<Edit> edits;
        // A fragment of the message, often starting partway through it, so it must match the
        // checker's wording exactly.
        const char* says;
        // Where the problem is reported, which need not be the file edited: a worthless CashNote
        // is reported at the spawner in shop.json, and a change to the shared assets at the
        // customer template.
        const char* where;
    } cases[] = {
        {"a flow that would outrun its seats",
         {{shop, R"("RateIncreasePerSeat": 0.5)", R"("RateIncreasePerSeat": 5)"}},
         "'Customers' (CustomerSpawner): SpawnRate min 8 must be above RateIncreasePerSeat 5 x the level's 2 seats = "
         "10",
         "shop.json /objects/2/components/1"},
        {"a VIP chance with no VIP",
         {{shop, R"("VIPPrefab": {"template": "Customer_VIP"}, )", ""}},
         "(CustomerSpawner): needs VIPPrefab: VIPChanceCurve reaches 100 percent",
         "shop.json /objects/2/components/1"},
        {"a table with no tab for cups",
         {{shop, R"("BaseTabs": [null, null, {"ref": "t1tab"}])", R"("BaseTabs": [])"}},
         "'Table1' (Table): its OrdersUI 'Orders' has no tab for Cup, which customers order: BaseTabs[2] must link one",
         "shop.json /objects/3/components/0"},
        {"a tab that would go back to a pool",
         {{shop, R"("Disposable": false)", R"("Disposable": true)"}},
         "'Orders' (TableOrder): BaseTabs[2] 'CupTab' belongs to the panel",
         "shop.json /objects/3/children/1/components/1"},
        {"a table for sale that starts active",
         {{shop, R"("name": "Table1", "active": false)", R"("name": "Table1")"}},
         "'Table1Area' (CashArea): Target 'Table1' (Table) starts active",
         "shop.json /objects/4/components/1"},
        {"a road that misses the window",
         {{shop, R"("name": "WindowPoint", "transform": {"position": [3, 0, 0]})",
           R"("name": "WindowPoint", "transform": {"position": [6, 0, 0]})"}},
         "'Cars' (CarSpawner): the road of 'Road' (PathManager) comes no closer than 3.0 m to the window point "
         "'WindowPoint'",
         "shop.json /objects/5/children/4/components/0"},
        {"a road too short for the queue",
         {{shop, R"("MaxCarInQueue": 3)", R"("MaxCarInQueue": 7)"}},
         "reaches the window after 27.5 m: it must hold MaxCarInQueue + 2 = 9 cars of 3.5 m (CarSafeDistance) before "
         "it, 31.5 m",
         "shop.json /objects/5/children/4/components/0"},
        {"a cool-down that holds cars back",
         {{shop, R"("DTCoolDown": 4)", R"("DTCoolDown": 12)"}},
         "'Cars' (CarSpawner): its Manager's DTCoolDown 12 must be below SpawnRate min 10",
         "shop.json /objects/5/children/4/components/0"},
        {"cars made before the window is bought",
         {{shop, ", " + kCars, ""}, {shop, "\n]}", ",\n  " + kCars + "\n]}"}},
         "'Cars' (CarSpawner): must sit under the DriveThrough building",
         "shop.json /objects/11/components/0"},
        {"a window point that is a seat",
         {{shop, R"("DriveThrough": true)", R"("DriveThrough": false)"}},
         "'WindowQueue' (CarManager): its DrivethroughPoint 'WindowPoint' is a seat",
         "shop.json /objects/5/children/3/components/0"},
        {"a buy area that saves",
         {{person, R"("type": "UpgradeArea", "id": "buy",)",
           R"("type": "UpgradeArea", "id": "buy", "saveMode": "Temporary",)"}},
         "'Customer' (Customer_Person): its BuyArea 'BuyArea' (UpgradeArea) must have saveMode None, has Temporary",
         "templates/Customer.json /components/1"},
        {"a buy area that takes everything",
         {{car, R"("type": "UpgradeArea", "id": "buy",)",
           R"("type": "UpgradeArea", "id": "buy", "DepleteAll": true,)"}},
         "'Car' (Customer_Car): its BuyArea 'BuyArea' (UpgradeArea) must not DepleteAll",
         "templates/Car.json /components/3"},
        {"a buy area shown from the start",
         {{person, R"("name": "BuyArea", "active": false,)", R"("name": "BuyArea",)"}},
         "its BuyArea 'BuyArea' (UpgradeArea) starts active",
         "templates/Customer.json /components/1"},
        {"a drink point inside the buy area",
         {{person, R"("ResourceCollectPoint": {"ref": "drink"})", R"("ResourceCollectPoint": {"ref": "buyObj"})"}},
         "has its ResourceCollectPoint 'BuyArea' inside the area's own node",
         "templates/Customer.json /components/1"},
        {"a note worth nothing",
         {{"templates/CashNote.json", R"("Value": 5)", R"("Value": 0)"}},
         "'Customers' (CustomerSpawner): CustomerPrefab 'Customer' (Customer_Person): its Cash_prefab 'CashNote' needs "
         "a Value of 1 or more, is 0",
         "shop.json /objects/2/components/1"},
        {"an empty order",
         {{vip, R"("Items": [{"Type": "Cup", "Count": 3}])", R"("Items": [])"}},
         "'Customer_VIP' (Customer_Person): Items is empty",
         "templates/Customer_VIP.json /components/1"},
        {"an order of nothing",
         {{car, R"("Count": 3)", R"("Count": 0)"}},
         "'Car' (Customer_Car): Items[0] asks for 0 Cup: Count must be 1 or more",
         "templates/Car.json /components/3"},
        {"no time to drink",
         {{person, R"("ConsumeDuration": 1.0)", R"("ConsumeDuration": 0.3)"}},
         "'Customer' (Customer_Person): ConsumeDuration must be above 0.3 seconds, is 0.3",
         "templates/Customer.json /components/1"},
        {"a buy area slower than a serving turn",
         {{person, R"("DepleteRate": 0.12)", R"("DepleteRate": 1)"}},
         "its BuyArea 'BuyArea' (UpgradeArea) DepleteRate must be below 1 s",
         "templates/Customer.json /components/1"},
        {"a VIP without its tip",
         {{vip, R"(, "TipPrefab": {"template": "Tip"})", ""}},
         "'Customer_VIP' (Customer_Person): is a VIP and needs TipPrefab",
         "templates/Customer_VIP.json /components/1"},
        {"a drink clip that never calls StartFill",
         {{"assets/shop_assets.json", R"("method": "StartFill")", R"("method": "Seat")"}},
         "no clip of its Anim's controller \"Walker\" calls \"StartFill\"",
         "templates/Customer.json /components/1"},
        {"cars the look-ahead cannot see",
         {{car, R"("BlockLayer": ["Car"])", R"("BlockLayer": ["Obstacle"])"}},
         "'Car' (Customer_Car): has no solid Collider on a layer of its BlockLayer",
         "templates/Car.json /components/3"},
        {"a drink with no template",
         {{"assets/shop_assets.json", R"("Prefab": {"template": "Cup"}, )", ""}},
         "'Customer' (Customer_Person): its ItemData has no template for Cup",
         "templates/Customer.json /components/1"},
    };
    // The checks inside are EXPECTs, so one failing case doesn't hide the rest; the trace names
    // the case in its failure output.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        const std::string all = CheckEdited(k.edits);
        // Searched for and not compared whole, since an edit may cause further problems beside the
        // one wanted.
        EXPECT_NE(all.find(k.says), std::string::npos) << "wanted: " << k.says << "\n" << all;
        // The added ": " ends the path, so /components/1 can't be satisfied by /components/10.
        EXPECT_NE(all.find(std::string(k.where) + ": "), std::string::npos) << "wanted at: " << k.where << "\n" << all;
    }
}

}  // namespace
