// The reusable first-in, first-out queue: order across the wrap and across growth, removal
// in the middle, entries let go when taken off, and no growth while it stays short.
#include "platform/core/RingQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <vector>

namespace {

template <class Q>
std::vector<int> Contents(const Q& q) {
    return std::vector<int>(q.begin(), q.end());
}

// Against std::deque under a long mixed run: pushes and pops in bursts (so the front wraps
// round and the block grows while wrapped), erasing by position and by predicate.
TEST(RingQueueTest, BehavesAsAStandardQueueThroughWrapsAndGrowth) {
    RingQueue<int> q;
    std::deque<int> model;
    int next = 0;
    for (int round = 0; round < 400; ++round) {
        const int pushes = (round * 7) % 11, pops = (round * 5) % 9;
        for (int i = 0; i < pushes; ++i) {
            q.push_back(next);
            model.push_back(next++);
        }
        for (int i = 0; i < pops && !model.empty(); ++i) {
            ASSERT_EQ(q.front(), model.front());
            q.pop_front();
            model.pop_front();
        }
        if (round % 13 == 0 && !model.empty()) {
            const int target = model[model.size() / 2];
            auto at = std::find(q.begin(), q.end(), target);
            ASSERT_NE(at, q.end());
            q.erase(at);
            model.erase(std::find(model.begin(), model.end(), target));
        }
        if (round % 17 == 0) {
            EXPECT_EQ(q.EraseIf([](int v) { return v % 3 == 0; }),
                      size_t(std::count_if(model.begin(), model.end(), [](int v) { return v % 3 == 0; })));
            std::erase_if(model, [](int v) { return v % 3 == 0; });
        }
        if (round % 97 == 0) {
            q.reserve(q.capacity() + 37);  // made roomier while wrapped round
            EXPECT_GE(q.capacity(), q.size() + 37);
        }
        ASSERT_EQ(q.size(), model.size()) << "round " << round;
        ASSERT_EQ(Contents(q), std::vector<int>(model.begin(), model.end())) << "round " << round;
        if (!model.empty()) {
            EXPECT_EQ(q.back(), model.back());
            EXPECT_EQ(q[model.size() - 1], model.back());
        }
    }
}

TEST(RingQueueTest, StaysInItsBlockWhileShortAndLetsGoOfWhatItGivesUp) {
    RingQueue<std::shared_ptr<int>> q;
    for (int i = 0; i < 20; ++i) q.push_back(std::make_shared<int>(i));
    const size_t room = q.capacity();
    // A pool's queue: copies handed out and given back for a long time, never more at once.
    for (int i = 0; i < 10000; ++i) {
        std::shared_ptr<int> out = q.front();
        q.pop_front();
        EXPECT_EQ(out.use_count(), 1) << "the queue still held what it handed out";
        q.push_back(std::move(out));
    }
    EXPECT_EQ(q.capacity(), room);

    std::weak_ptr<int> erased = q[3], filtered = q[7], cleared = q[0];
    q.erase(std::next(q.begin(), 3));
    EXPECT_TRUE(erased.expired());
    q.EraseIf([&](const std::shared_ptr<int>& p) { return p == filtered.lock(); });
    EXPECT_TRUE(filtered.expired());
    q.clear();
    EXPECT_TRUE(q.empty());
    EXPECT_TRUE(cleared.expired());
}

}  // namespace
