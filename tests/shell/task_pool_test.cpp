/*
 * Checks that TaskPool adds a worker when every existing one is busy, reuses one idle worker for
 * sequential tasks and drops idle workers after the idle time given to its constructor, and keeps
 * running after a task throws. Promises and futures carry results from worker threads to the test
 * thread with timeouts, so a faulty pool fails the test instead of hanging it.
 */
#include "shell/task_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace velquin::shell {
namespace {

using namespace std::chrono_literals;

TEST(TaskPool, ALongTaskDoesNotStarveTheNextOne) {
    TaskPool pool;
    std::promise<void> second_ran;
    auto second = second_ran.get_future();
    std::promise<bool> first_saw_second;
    auto first = first_saw_second.get_future();
    // The first task waits for the second: with a fixed set of busy workers it never ends.
    pool.spawn(
        [&] { first_saw_second.set_value(second.wait_for(5s) == std::future_status::ready); });
    pool.spawn([&] { second_ran.set_value(); });
    // 10s exceeds the first task's 5s wait, so if the second task never ran, the first reports
    // false rather than this wait timing out.
    ASSERT_EQ(first.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(first.get());
}

TEST(TaskPool, ReusesIdleWorkersAndLetsThemGo) {
    // 200ms idle time: five tasks, each spawned after the previous finished, must all have been
    // served by one worker. Polling for up to 5s then waits for that worker to leave.
    TaskPool pool(200ms);
    for (int i = 0; i < 5; ++i) {
        std::promise<void> done;
        pool.spawn([&] { done.set_value(); });
        done.get_future().wait();
        std::this_thread::sleep_for(10ms);  // the worker is back waiting
    }
    EXPECT_EQ(pool.worker_count(), 1u);
    auto deadline = std::chrono::steady_clock::now() + 5s;
    while (pool.worker_count() != 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(pool.worker_count(), 0u);
}

TEST(TaskPool, ATaskThatThrowsLeavesThePoolWorking) {
    TaskPool pool;
    pool.spawn([] { throw 1; });
    std::promise<void> done;
    pool.spawn([&] { done.set_value(); });
    EXPECT_EQ(done.get_future().wait_for(5s), std::future_status::ready);
}

}  // namespace
}  // namespace velquin::shell
