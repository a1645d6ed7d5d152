// The busy shop takes nothing from the heap between saves once warm: the default level with
// everything bought and twelve workers, launched from a store the automatic player built
// and played on by it for ten minutes, counted over a minute of a full house (customers seated and served,
// cars at the window, beans knocked down, machines working, cash collected and spent). Every
// allocation counts: the game's, the engine's, and Bullet's and Detour's (their memory comes
// through the counted allocators as well). The frames of an autosave write the store and
// are left out, as in the engine's test; the test makes sure several fall inside the count.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "HeapExpect.h"
#include "customers/UIManager.h"
#include "frame/LevelLoad.h"
#include "platform/core/Log.h"
#include "support/BusyShop.h"

namespace {

// The game's log lines go nowhere: its vibration lines come with every cash pulse, and a
// sink that keeps them would allocate where the game's own terminal sink does not.
struct DropLog {
    DropLog() { Log::SetSink([](Log::Level, std::string_view) {}); }
    ~DropLog() { Log::SetSink({}); }
};

// A minute on each kept store: two minutes after everything was bought (the house full,
// queues at the tables and the window) and eight minutes after (the containers full).
TEST(BusyShopHeapTest, AMinuteOfTheBusyShopAllocatesNothingBetweenSaves) {
    SKIP_UNLESS_HEAP_IS_COUNTED();
    DropLog quiet;
    for (int moment = 0; moment < BusyShop::kSnapshots; ++moment) {
        SCOPED_TRACE("the store kept " + std::to_string(int(BusyShop::kSnapshotSeconds[moment])) +
                     " s after everything was bought");
        std::string error;
        ASSERT_TRUE(BusyShop::LaunchBusy("heap-" + std::to_string(moment), moment, error)) << error;

        // Who is in the shop, counted once a second over twenty seconds before the count
        // (people come and go: one look could fall between two tables' visits).
        int mostCustomers = 0, mostItems = 0;
        BusyShop::Population busy;
        for (int second = 0; second < 20; ++second) {
            BusyShop::Frames(BusyShop::FramesOf(1));
            busy = BusyShop::Count();
            mostCustomers = std::max(mostCustomers, busy.customers);
            mostItems = std::max(mostItems, busy.items);
        }
        EXPECT_EQ(busy.workers, BusyShop::kWorkers);
        EXPECT_EQ(busy.areasPaid, busy.areas);
        // Twelve workers serve fast: a seat seldom waits long, so the house is seldom full.
        EXPECT_GE(mostCustomers, 3) << "nobody comes in";
        EXPECT_GE(mostItems, 80) << "the shop is not in full swing";

        auto* watch = GameObject::Create("SaveWatch")->AddComponent<BusyShop::SaveWatch>();
        LevelLoad::OnSaveData.Add(watch, &BusyShop::SaveWatch::Saved);
        const int64_t madeBefore = UIManager::MoneyMade;
        int savesSeen = 0;
        bool saved = false;
        EXPECT_TRUE(NoAllocationIn(
            BusyShop::FramesOf(60),
            [&] {  // after each frame, inside the count: whether it saved
                saved = watch->saves != savesSeen;
                savesSeen = watch->saves;
            },
            [&] { return saved; }));
        EXPECT_GE(watch->saves, 5) << "autosaves fell inside the count, and only their frames were left out";
        EXPECT_GT(UIManager::MoneyMade, madeBefore) << "nobody paid: the minute was not play";

        LevelLoad::OnSaveData.Remove(watch, &BusyShop::SaveWatch::Saved);
        BusyShop::Close();
    }
}

}  // namespace
