// The trading module's request thread: one request at a time, in order, and a clean stop while one
// is still waiting.
#include "Trading/LinkWorker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace tradeshell::demo {
namespace {

TEST(LinkWorker, RunsRequestsOneAtATimeInOrderOffTheCallingThread)
{
    std::mutex mutex;
    std::condition_variable done;
    std::vector<int> order;
    std::atomic<int> running{0}, overlaps{0};
    const std::thread::id caller = std::this_thread::get_id();
    bool offCaller = true;
    {
        // Declared after the locals its requests capture by reference, so it is destroyed before
        // them.
        TLinkWorker worker;
        for (int i = 0; i < 20; ++i)
            worker.Post([&, i] {
                // fetch_add returns the count before the addition, so anything but 0 means another
                // request was still between here and its decrement; the sleep widens that window.
                if (running.fetch_add(1) != 0) ++overlaps;
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                // Held to the end of the request, so once the waiting test sees 20 entries the
                // last decrement and notify are done too.
                std::lock_guard guard(mutex);
                offCaller = offCaller && std::this_thread::get_id() != caller;
                order.push_back(i);
                --running;
                done.notify_all();
            });
        std::unique_lock lock(mutex);
        ASSERT_TRUE(done.wait_for(lock, std::chrono::seconds(10), [&] { return order.size() == 20; }));
    }
    EXPECT_EQ(overlaps, 0);
    EXPECT_TRUE(offCaller);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(order[size_t(i)], i);
}

TEST(LinkWorker, StoppingInterruptsTheWaitingRequestAndDropsTheRest)
{
    std::atomic<bool> started{false}, interrupted{false}, laterRan{false};
    {
        // Only this callback ends the first request's loop, so the block can be left only if
        // stopping the worker calls it while that request still runs.
        TLinkWorker worker([&] { interrupted = true; });
        worker.Post([&] {
            started = true;
            // Stands for a SendAndWait that only CancelWait ends.
            while (!interrupted) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        // Queued behind a request that cannot finish by itself; the wait for started below makes
        // sure the stop meets a running request, not one still queued.
        worker.Post([&] { laterRan = true; });
        while (!started) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(interrupted);
    EXPECT_FALSE(laterRan);
}

} // namespace
} // namespace tradeshell::demo
