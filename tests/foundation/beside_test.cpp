// Tasks beside the caller: each runs whole, in the order given, on the one
// thread the object keeps (where the platform has threads), and the object's
// end waits for the last.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>
#include <vector>

#include "platform/platform.h"

namespace {

struct Tally {
    std::vector<int> order;
    std::set<std::thread::id> threads;
    int next = 0;
    std::atomic<bool> slow_done{false};
};

void Count(void* context) {
    auto* tally = static_cast<Tally*>(context);
    tally->order.push_back(tally->next++);
    tally->threads.insert(std::this_thread::get_id());
}

void Slow(void* context) {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    static_cast<Tally*>(context)->slow_done = true;
}

} // namespace

TEST(Beside, TasksRunInOrderOnOneKeptThread) {
    Tally tally;
    {
        platform::CBeside beside;
        for (int i = 0; i < 300; ++i) {
            beside.Start(&Count, &tally); // waits for the task before
            if (i % 3 == 0) beside.Wait();
        }
        beside.Wait();
        ASSERT_EQ(tally.order.size(), 300u);
        beside.Start(&Slow, &tally);
    } // the end waits for the slow task
    EXPECT_TRUE(tally.slow_done);
    for (int i = 0; i < 300; ++i) ASSERT_EQ(tally.order[static_cast<std::size_t>(i)], i);
    ASSERT_EQ(tally.threads.size(), 1u);
    EXPECT_NE(*tally.threads.begin(), std::this_thread::get_id());
}
