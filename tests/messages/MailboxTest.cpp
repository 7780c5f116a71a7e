/*
 * Exercises a message queue that lets worker threads hand posts, tasks and blocking sends to the
 * GUI thread, first through TPlainMailbox with its loops and then through the bare TMailQueue. The
 * thread running a test plays the GUI thread and pumps the queue, while recorders note what
 * reaches them and their react function supplies the answer. A worker's Send waits until it is
 * answered, so the test has to pump, or close the queue, before it joins that worker. Results
 * written by a worker are read only after the join. Where Run is used, the worker ends it with
 * Quit as its last step.
 */
#include "messages/Mailbox.h"
#include "support/MailRecorder.h"
#include "messages/PlainMailbox.h"
#include "startup/DebugSink.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <semaphore>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace tradeshell {
namespace {

using namespace std::chrono_literals;

// Generous: only a hang guard, never a timing expectation.
constexpr auto kBudget = 60s;

using test::TCall;
using test::TMessages;
using test::TRecorder;

class PlainMailbox : public ::testing::Test {
protected:
    // Members are built in this order, so the mailbox and both recorders exist before the handles
    // are drawn from them.
    TPlainMailbox mailbox;
    TRecorder a;
    TRecorder b;
    TMailHandle ha = mailbox.Register(&a);
    TMailHandle hb = mailbox.Register(&b);
};

TEST_F(PlainMailbox, PostsKeepEachThreadsOrder)
{
    constexpr int kThreads = 4;
    constexpr int kPerThread = 2000;
    // These posts carry -1 as their sender and so land in slot 0 of the check below.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(mailbox.Post(ha, 0x500, -1, i));

    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) mailbox.Post(ha, 0x500, t, i);
        });
    const size_t expected = 5 + kThreads * kPerThread;
    // The handlers and this condition both run on the test's thread, so a.calls needs no lock. The
    // total is 5 + 4 * 2000 = 8005.
    EXPECT_TRUE(mailbox.RunUntil([&] { return a.calls.size() == expected; }, kBudget));
    for (std::thread& w : workers) w.join();

    ASSERT_EQ(a.calls.size(), expected);
    std::vector<intptr_t> next(kThreads + 1, 0); // index 0: the GUI thread's own posts
    for (const TCall& call : a.calls) {
        EXPECT_EQ(call.thread, std::this_thread::get_id());
        // Threads may interleave freely; only the sequence within one sender is fixed, so each
        // sender has its own counter.
        intptr_t& expectedSeq = next[size_t(call.wParam + 1)];
        EXPECT_EQ(call.lParam, expectedSeq) << "from thread " << call.wParam;
        // Continues from the number that came, not from the one expected, so a single gap is
        // reported once. If 8 arrives where 7 was due, the next one expected is 9.
        expectedSeq = call.lParam + 1;
    }
}

TEST_F(PlainMailbox, PostsAndTasksShareOneQueue)
{
    std::vector<std::string> order;
    a.react = [&](uint32_t m, intptr_t, intptr_t) {
        order.push_back("a" + std::to_string(m));
        return 0;
    };
    b.react = [&](uint32_t m, intptr_t, intptr_t) {
        order.push_back("b" + std::to_string(m));
        return 0;
    };
    // The same sequence from the GUI thread and from a worker.
    const auto postSequence = [&](const std::string& tag) {
        mailbox.Post(ha, 1, 0, 0);
        // The tag is captured by value because the task runs after postSequence has returned, when
        // the string passed in is already gone.
        mailbox.PostTask([&order, tag] { order.push_back(tag + "-t1"); });
        mailbox.Post(hb, 2, 0, 0);
        mailbox.Post(ha, 3, 0, 0);
        mailbox.PostTask([&order, tag] { order.push_back(tag + "-t2"); });
        mailbox.PostTask({}); // ignored
    };
    postSequence("gui");
    mailbox.ProcessPending();
    std::thread worker([&] {
        postSequence("worker");
        mailbox.Quit();
    });
    // The worker's Quit is queued behind its sequence, so the loop ends only after all of that has
    // run.
    mailbox.Run();
    worker.join();
    // Only tasks carry the tag; the messages read the same in both rounds.
    EXPECT_EQ(order, (std::vector<std::string>{"a1", "gui-t1", "b2", "a3", "gui-t2", "a1", "worker-t1", "b2", "a3",
                                               "worker-t2"}));
}

TEST_F(PlainMailbox, SendOnTheGuiThreadIsADirectCall)
{
    a.react = [](uint32_t, intptr_t w, intptr_t l) { return w + l; };
    ASSERT_TRUE(mailbox.Post(ha, 1, 0, 0));
    EXPECT_EQ(mailbox.Send(ha, 2, 30, 12), 42);
    // It ran at once, ahead of the message already queued, which is still waiting.
    EXPECT_EQ(a.Messages(), (TMessages{2}));
    EXPECT_EQ(mailbox.PendingCount(), 1u);
    mailbox.ProcessPending();
    EXPECT_EQ(a.Messages(), (TMessages{2, 1}));
}

TEST_F(PlainMailbox, SendFromAWorkerRunsOnTheGuiThreadInQueueOrder)
{
    a.react = [](uint32_t, intptr_t w, intptr_t l) { return w * l; };
    intptr_t result = -1;
    // An address as parameter: the sender's variable stays valid while it waits.
    std::string text = "状态";
    b.react = [](uint32_t, intptr_t w, intptr_t) { return intptr_t(reinterpret_cast<const std::string*>(w)->size()); };
    intptr_t length = -1;
    std::thread worker([&] {
        mailbox.Post(ha, 1, 0, 0);
        // Blocks this worker until the loop below has run the handler. Send must therefore not be
        // joined on before Run.
        result = mailbox.Send(ha, 2, 6, 7);
        length = mailbox.Send(hb, 0x600, reinterpret_cast<intptr_t>(&text), 0);
        mailbox.Quit();
    });
    mailbox.Run();
    worker.join();
    EXPECT_EQ(result, 42);
    EXPECT_EQ(length, intptr_t(text.size()));
    // The Send waited behind the post made before it.
    EXPECT_EQ(a.Messages(), (TMessages{1, 2}));
    for (const TCall& call : a.calls) EXPECT_EQ(call.thread, std::this_thread::get_id());
}

TEST_F(PlainMailbox, UnregisteredReceiverGetsNothingStillQueued)
{
    // Unregistered by the test itself, and by another receiver's handler in the same batch.
    mailbox.Post(ha, 1, 0, 0);
    mailbox.Post(ha, 2, 0, 0);
    mailbox.Unregister(ha);
    mailbox.ProcessPending();
    EXPECT_TRUE(a.calls.empty());

    TRecorder c;
    const TMailHandle hc = mailbox.Register(&c);
    // Runs between the two messages for c. The batch is already under way, yet message 3 must not
    // arrive, so the receiver has to be looked up at the moment of delivery and not when the batch
    // starts.
    b.react = [&](uint32_t, intptr_t, intptr_t) {
        mailbox.Unregister(hc);
        return 0;
    };
    mailbox.Post(hc, 1, 0, 0);
    mailbox.Post(hb, 2, 0, 0);
    mailbox.Post(hc, 3, 0, 0);
    mailbox.ProcessPending();
    EXPECT_EQ(c.Messages(), (TMessages{1}));
    EXPECT_EQ(b.Messages(), (TMessages{2}));
}

TEST_F(PlainMailbox, StaleAndUnknownHandlesReachNobody)
{
    mailbox.Unregister(ha);
    mailbox.Unregister(ha); // twice: harmless
    EXPECT_FALSE(mailbox.Post(ha, 1, 0, 0));
    EXPECT_EQ(mailbox.Send(ha, 1, 0, 0), 0);
    EXPECT_FALSE(mailbox.Post(0, 1, 0, 0));
    EXPECT_EQ(mailbox.Send(0, 1, 0, 0), 0);
    intptr_t fromWorker = -1;
    // Nobody pumps the mailbox here, so a Send to a dead handle has to return by itself or the
    // join would hang.
    std::thread([&] { fromWorker = mailbox.Send(ha, 1, 0, 0); }).join();
    EXPECT_EQ(fromWorker, 0);

    // A handle is never handed out again, not even by another mailbox.
    const TMailHandle again = mailbox.Register(&a);
    // Handles are distinct across mailboxes, so one used with the wrong mailbox is refused instead
    // of reaching a receiver that happens to have the same number.
    TPlainMailbox other;
    const TMailHandle elsewhere = other.Register(&a);
    EXPECT_NE(again, 0);
    EXPECT_NE(again, ha);
    EXPECT_NE(again, hb);
    EXPECT_NE(elsewhere, again);
    EXPECT_FALSE(other.Post(again, 1, 0, 0));
    // A null receiver gets 0, the handle that Post and Send turn away above.
    EXPECT_EQ(mailbox.Register(nullptr), 0);

    mailbox.ProcessPending();
    EXPECT_TRUE(a.calls.empty());
}

TEST_F(PlainMailbox, ProcessPendingRunsWhatWasPendingOnce)
{
    // Each message posts a follow-up: that one waits for the next call.
    a.react = [&](uint32_t m, intptr_t, intptr_t) {
        // The limit keeps follow-ups from posting more: 1 posts 11, and 11 posts nothing.
        if (m < 10) mailbox.Post(ha, m + 10, 0, 0);
        return 0;
    };
    for (uint32_t m = 1; m <= 3; ++m) mailbox.Post(ha, m, 0, 0);

    std::thread([&] { mailbox.ProcessPending(); }).join(); // not the GUI thread: does nothing
    EXPECT_TRUE(a.calls.empty());

    mailbox.ProcessPending();
    EXPECT_EQ(a.Messages(), (TMessages{1, 2, 3}));
    // The follow-ups 11, 12 and 13 were queued during the call and were not run by it, which keeps
    // a handler that posts again from holding the call for good.
    EXPECT_EQ(mailbox.PendingCount(), 3u);
    mailbox.ProcessPending();
    EXPECT_EQ(a.Messages(), (TMessages{1, 2, 3, 11, 12, 13}));
    mailbox.ProcessPending(); // nothing left
    EXPECT_EQ(a.calls.size(), 6u);
}

TEST_F(PlainMailbox, ANestedPumpKeepsTheOrder)
{
    std::vector<std::string> order;
    a.react = [&](uint32_t m, intptr_t, intptr_t) {
        if (m != 1) {
            order.push_back(std::to_string(m));
            return 0;
        }
        order.push_back("1 begins");
        mailbox.Post(ha, 4, 0, 0);
        // The inner call must find 2 and 3 although the outer call has already begun on them, and
        // also 4, which was posted just before. Had the outer call kept its batch to itself, 4
        // would overtake 2 and 3.
        mailbox.ProcessPending(); // as the wait window does
        order.push_back("1 ends");
        return 0;
    };
    for (uint32_t m = 1; m <= 3; ++m) mailbox.Post(ha, m, 0, 0);
    mailbox.ProcessPending();
    EXPECT_EQ(order, (std::vector<std::string>{"1 begins", "2", "3", "4", "1 ends"}));
    // The inner call has used up the whole batch, and the outer one must cope with finding nothing
    // left.
    EXPECT_EQ(mailbox.PendingCount(), 0u);
}

TEST_F(PlainMailbox, HandlersMaySendAndPostAgain)
{
    // The return type is written out because the branches yield both intptr_t and int, which a
    // lambda cannot deduce as one type.
    a.react = [&](uint32_t m, intptr_t w, intptr_t) -> intptr_t {
        if (m == 1) return mailbox.Send(ha, 2, w + 1, 0) + 1; // nested direct call
        if (m == 2) return mailbox.Send(hb, 3, w + 1, 0) + 1;
        return 0;
    };
    b.react = [&](uint32_t, intptr_t w, intptr_t) {
        mailbox.Post(ha, 4, 0, 0);
        return w * 10;
    };
    // Message 1 passes on 2, message 2 passes on 3, and b answers 3 * 10 = 30. Each level adds 1
    // on the way back, giving 32.
    EXPECT_EQ(mailbox.Send(ha, 1, 1, 0), 32);
    // The post made by b is still waiting, since the direct calls do not pump the queue.
    EXPECT_EQ(a.Messages(), (TMessages{1, 2}));
    mailbox.ProcessPending();
    EXPECT_EQ(a.Messages(), (TMessages{1, 2, 4}));

    // The same from a worker: the outer Send is handed over, the inner ones are direct.
    intptr_t result = 0;
    std::thread worker([&] {
        result = mailbox.Send(ha, 1, 1, 0);
        mailbox.Quit();
    });
    mailbox.Run();
    worker.join();
    EXPECT_EQ(result, 32);
}

TEST_F(PlainMailbox, WhatHandlersThrowIsReportedNeverPassedOn)
{
    std::vector<std::pair<uint32_t, std::string>> reports;
    // A task has no message number and is reported with 0.
    mailbox.SetExceptionHandler([&](std::exception_ptr error, uint32_t message) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            reports.emplace_back(message, e.what());
        } catch (...) {
            reports.emplace_back(message, "?");
        }
    });
    a.react = [](uint32_t m, intptr_t, intptr_t) -> intptr_t {
        if (m == 9) throw std::runtime_error("boom");
        if (m == 8) throw 8;
        return 5;
    };
    EXPECT_EQ(mailbox.Send(ha, 9, 0, 0), 0);
    intptr_t fromWorker = -1;
    std::thread worker([&] {
        // The sender must be answered with 0 even though the handler threw; otherwise it would
        // wait for good and never reach Quit.
        fromWorker = mailbox.Send(ha, 9, 0, 0);
        mailbox.Quit();
    });
    mailbox.Run();
    worker.join();
    EXPECT_EQ(fromWorker, 0);

    mailbox.Post(ha, 8, 0, 0);
    mailbox.PostTask([] { throw std::logic_error("task"); });
    mailbox.Post(ha, 1, 0, 0);
    mailbox.ProcessPending();
    // A call is recorded before react runs, so the messages that threw are listed too.
    EXPECT_EQ(a.Messages(), (TMessages{9, 9, 8, 1})); // the loop went on
    using TReports = std::vector<std::pair<uint32_t, std::string>>;
    EXPECT_EQ(reports, (TReports{{9, "boom"}, {9, "boom"}, {8, "?"}, {0, "task"}}));

    // A handler that throws itself is swallowed too.
    mailbox.SetExceptionHandler([](std::exception_ptr, uint32_t) { throw std::runtime_error("handler"); });
    EXPECT_EQ(mailbox.Send(ha, 9, 0, 0), 0);
}

TEST_F(PlainMailbox, WithoutAnExceptionHandlerTheDebugSinkHearsOfIt)
{
    std::vector<std::string> lines;
    // The sink refers to the local vector, so the previous one has to be put back before this test
    // ends.
    TDebugSinkFunction previous = SetDebugSink([&](std::string_view line) { lines.emplace_back(line); });
    a.react = [](uint32_t, intptr_t, intptr_t) -> intptr_t { throw std::runtime_error("boom"); };
    EXPECT_EQ(mailbox.Send(ha, 0x600, 0, 0), 0);
    // Restored ahead of the ASSERT below, which leaves the function when it fails.
    SetDebugSink(std::move(previous));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("0x600"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("boom"), std::string::npos) << lines[0];
}

TEST_F(PlainMailbox, LoopsEndAtQuitDoneOrBudget)
{
    // A Quit made before the loop ends the next one, after what was queued before it.
    mailbox.Post(ha, 1, 0, 0);
    mailbox.Quit();
    mailbox.Run();
    EXPECT_EQ(a.Messages(), (TMessages{1}));

    std::thread worker([&] {
        for (uint32_t m = 2; m <= 4; ++m) mailbox.Post(ha, m, 0, 0);
    });
    // The condition counts message 1 from above as well as the worker's three.
    EXPECT_TRUE(mailbox.RunUntil([&] { return a.calls.size() == 4; }, kBudget));
    worker.join();

    // Nothing will ever make this true: the budget ends the loop.
    EXPECT_FALSE(mailbox.RunUntil([] { return false; }, 20ms));
    mailbox.Post(ha, 5, 0, 0);
    // Even a budget of zero runs what is already queued.
    mailbox.RunFor(0ms);
    EXPECT_EQ(a.Messages(), (TMessages{1, 2, 3, 4, 5}));

    // Run refuses a thread other than the GUI thread. The check sits inside the thread because an
    // exception leaving a thread's function would end the process.
    std::thread([&] { EXPECT_THROW(mailbox.Run(), std::logic_error); }).join();
}

// The shared queue, observed through its wake call.
class MailQueue : public ::testing::Test {
protected:
    // Atomic because the wake call can come from a sending worker as well as from the test.
    std::atomic<int> wakes{0};
    std::counting_semaphore<> woken{0};
    // Declared after the counter and the semaphore, which its wake call uses, so it is built after
    // them and destroyed before them.
    TMailQueue queue{[this] {
        ++wakes;
        woken.release();
    }};
    TRecorder a;
    TMailHandle ha = queue.Register(&a);
};

TEST_F(MailQueue, WakesOnlyWhenTheQueueTurnsNonEmpty)
{
    for (int i = 0; i < 100; ++i) queue.Post(ha, 1, i, 0);
    // The task joins a queue that already holds messages, so it wakes nobody.
    queue.PostTask([] {});
    EXPECT_EQ(wakes, 1);
    queue.DispatchPending();
    EXPECT_EQ(a.calls.size(), 100u);
    queue.Post(ha, 1, 0, 0);
    EXPECT_EQ(wakes, 2);
}

TEST_F(MailQueue, AQueuedSendForAReceiverUnregisteredMeanwhileGetsZero)
{
    intptr_t result = -1;
    // Answers 7, so a result of 0 can only mean that the handler was not run.
    a.react = [](uint32_t, intptr_t, intptr_t) { return 7; };
    std::thread worker([&] { result = queue.Send(ha, 1, 0, 0); });
    woken.acquire(); // the Send is queued
    queue.Unregister(ha);
    queue.DispatchPending();
    worker.join();
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(a.calls.empty());
}

TEST_F(MailQueue, ClosingAnswersWaitingSendersAndRefusesTheRest)
{
    // Sized in advance: each sender writes its own element through a reference to the vector,
    // which must not grow meanwhile.
    std::vector<intptr_t> results(3, -1);
    std::vector<std::thread> senders;
    for (size_t i = 0; i < results.size(); ++i) senders.emplace_back([&, i] { results[i] = queue.Send(ha, 1, 0, 0); });
    // Every sender is queued once the count says so; the first one woke the queue.
    woken.acquire();
    while (queue.PendingCount() < results.size()) std::this_thread::yield();
    // Nothing is dispatched here, so it is closing that has to release all three senders with 0.
    queue.Close();
    for (std::thread& s : senders) s.join();
    EXPECT_EQ(results, (std::vector<intptr_t>{0, 0, 0}));

    bool ran = false;
    EXPECT_FALSE(queue.Post(ha, 1, 0, 0));
    EXPECT_EQ(queue.Send(ha, 1, 0, 0), 0);
    EXPECT_EQ(queue.Register(&a), 0);
    queue.PostTask([&] { ran = true; });
    queue.DispatchPending();
    EXPECT_FALSE(ran);
    EXPECT_TRUE(a.calls.empty());
}

} // namespace
} // namespace tradeshell
