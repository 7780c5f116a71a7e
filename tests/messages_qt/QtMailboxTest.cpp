/*
 * Tests TQtMailbox under a running QCoreApplication: posted messages and tasks, sends from the GUI
 * thread and from workers, stale handles and exceptions. The suite shares one application, and
 * each test gets a fresh mailbox with two recorders registered. Queued work runs either because
 * the test pumps it directly, or because it enters Exec and a worker ends the loop with a posted
 * task. The thread that runs the tests is the GUI thread, and workers are joined before their
 * results are read.
 */
#include "messages/qt/QtMailbox.h"
#include "support/MailRecorder.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace tradeshell {
namespace {

using test::TCall;
using test::TMessages;
using test::TRecorder;

// Counts the application's user events: the mailbox's wake events are the only ones here.
class TUserEventCounter final : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() >= QEvent::User && event->type() <= QEvent::MaxUser) ++count;
        // The base class returns false, so the event is counted and still delivered.
        return QObject::eventFilter(watched, event);
    }
    int count = 0;
};

class QtMailbox : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Qt keeps a reference to argc and uses argv for as long as the application lives, so both
        // must outlast this function.
        static int argc = 1;
        static char name[] = "messages_qt_tests";
        static char* argv[] = {name, nullptr};
        // An application that already exists is used but not owned: the pointer stays null and the
        // teardown deletes nothing.
        if (!QCoreApplication::instance()) s_application = new QCoreApplication(argc, argv);
    }
    static void TearDownTestSuite()
    {
        delete s_application;
        s_application = nullptr;
    }

    // Runs the real event loop until a task posted last, by whoever finishes, quits it. A timer
    // guards against a hang; it never decides the outcome.
    void Exec()
    {
        QTimer guard;
        guard.setSingleShot(true);
        // Exit code 1 sets a stop by the guard apart from the normal end with 0.
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        guard.start(60000);
        EXPECT_EQ(QCoreApplication::exec(), 0) << "the event loop was stopped by the hang guard";
    }
    // The quit goes through the queue like any other task, so what was posted before it is handled
    // before the loop ends.
    static void QuitFromAnyThread(TMailbox& mailbox)
    {
        mailbox.PostTask([] { QCoreApplication::exit(0); });
    }

    static inline QCoreApplication* s_application = nullptr;
    TQtMailbox mailbox;
    TRecorder a;
    TRecorder b;
    // The handles are initialised from the mailbox and the recorders, so they have to be declared
    // after them.
    TMailHandle ha = mailbox.Register(&a);
    TMailHandle hb = mailbox.Register(&b);
};

TEST_F(QtMailbox, PostsFromSeveralThreadsKeepEachThreadsOrder)
{
    constexpr int kThreads = 4;
    constexpr int kPerThread = 2000;
    std::atomic<int> finished{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) mailbox.Post(ha, 0x500, t, i);
            mailbox.PostTask([] {}); // tasks share the queue
            // Each worker counts itself only after its own posts. The one that reaches kThreads
            // therefore knows that all posts are queued, and its quit comes last.
            if (++finished == kThreads) QuitFromAnyThread(mailbox);
        });
    Exec();
    for (std::thread& w : workers) w.join();

    ASSERT_EQ(a.calls.size(), size_t(kThreads * kPerThread));
    std::vector<intptr_t> next(kThreads, 0);
    for (const TCall& call : a.calls) {
        EXPECT_EQ(call.thread, std::this_thread::get_id());
        // The threads may mix, but within each one lParam must count up from 0 without a gap.
        EXPECT_EQ(call.lParam, next[size_t(call.wParam)]++) << "from thread " << call.wParam;
    }
}

TEST_F(QtMailbox, PostsAndTasksRunInOneOrder)
{
    std::vector<std::string> order;
    a.react = [&](uint32_t m, intptr_t, intptr_t) {
        order.push_back("a" + std::to_string(m));
        return 0;
    };
    mailbox.Post(ha, 1, 0, 0);
    mailbox.PostTask([&] { order.push_back("t1"); });
    mailbox.Post(ha, 2, 0, 0);
    mailbox.PostTask([&] { order.push_back("t2"); });
    EXPECT_TRUE(order.empty()); // queued, also on the GUI thread
    mailbox.ProcessPending();
    EXPECT_EQ(order, (std::vector<std::string>{"a1", "t1", "a2", "t2"}));
}

TEST_F(QtMailbox, SendOnTheGuiThreadIsADirectCall)
{
    a.react = [](uint32_t, intptr_t w, intptr_t l) { return w + l; };
    // Stays in the queue while the send below overtakes it, hence the order 2, 1 at the end.
    mailbox.Post(ha, 1, 0, 0);
    EXPECT_EQ(mailbox.Send(ha, 2, 40, 2), 42);
    EXPECT_EQ(a.Messages(), (TMessages{2}));
    mailbox.ProcessPending();
    EXPECT_EQ(a.Messages(), (TMessages{2, 1}));
}

TEST_F(QtMailbox, SendFromAWorkerRunsOnTheGuiThread)
{
    a.react = [](uint32_t, intptr_t w, intptr_t l) { return w * l; };
    intptr_t result = -1;
    std::thread worker([&] {
        mailbox.Post(ha, 1, 0, 0);
        // From a worker the send takes its turn behind the post above, so the order is 1, 2 here.
        result = mailbox.Send(ha, 2, 6, 7);
        QuitFromAnyThread(mailbox);
    });
    Exec();
    worker.join();
    EXPECT_EQ(result, 42);
    EXPECT_EQ(a.Messages(), (TMessages{1, 2}));
    for (const TCall& call : a.calls) EXPECT_EQ(call.thread, std::this_thread::get_id());
}

TEST_F(QtMailbox, UnregisteredAndStaleHandlesReachNobody)
{
    TRecorder c;
    const TMailHandle hc = mailbox.Register(&c);
    b.react = [&](uint32_t, intptr_t, intptr_t) {
        mailbox.Unregister(hc);
        return 0;
    };
    mailbox.Post(ha, 1, 0, 0);
    mailbox.Post(hb, 2, 0, 0); // unregisters c while its message waits behind
    mailbox.Post(hc, 3, 0, 0);
    // This message is already queued, yet it must not arrive: the handle has to be valid at
    // delivery and not just when posting.
    mailbox.Unregister(ha);
    mailbox.ProcessPending();
    EXPECT_TRUE(a.calls.empty());
    EXPECT_TRUE(c.calls.empty());
    EXPECT_EQ(b.Messages(), (TMessages{2}));

    EXPECT_FALSE(mailbox.Post(ha, 1, 0, 0));
    EXPECT_EQ(mailbox.Send(hc, 1, 0, 0), 0);
    intptr_t fromWorker = -1;
    // The GUI thread sits in join and runs no loop, so this send has to return 0 by itself. If it
    // waited for an answer, the test would hang.
    std::thread([&] { fromWorker = mailbox.Send(ha, 1, 0, 0); }).join();
    EXPECT_EQ(fromWorker, 0);
    // The same recorder gets a new handle, so an old one can't come to life again.
    const TMailHandle again = mailbox.Register(&a);
    EXPECT_NE(again, ha);
    EXPECT_NE(again, hc);
}

TEST_F(QtMailbox, ProcessPendingAndNestedPumps)
{
    std::vector<std::string> order;
    a.react = [&](uint32_t m, intptr_t, intptr_t) {
        order.push_back(std::to_string(m));
        if (m == 1) {
            // Message 4 queues up behind 2 and 3. The inner pump runs all three before the handler
            // for 1 ends, and the outer pump then finds nothing left.
            mailbox.Post(ha, 4, 0, 0);
            mailbox.ProcessPending(); // the wait window's pump, inside a handler
            order.push_back("1 ends");
        }
        return 0;
    };
    for (uint32_t m = 1; m <= 3; ++m) mailbox.Post(ha, m, 0, 0);
    std::thread([&] { mailbox.ProcessPending(); }).join(); // not the GUI thread: does nothing
    EXPECT_TRUE(order.empty());
    mailbox.ProcessPending();
    EXPECT_EQ(order, (std::vector<std::string>{"1", "2", "3", "4", "1 ends"}));
}

TEST_F(QtMailbox, HandlersMaySendAndPostAgain)
{
    a.react = [&](uint32_t m, intptr_t w, intptr_t) -> intptr_t {
        // The worker sends w = 1, so this nested send passes 2 and gets 2 * 10 = 20 back, and the
        // worker receives 21. The handler is already on the GUI thread, so the nested send is a
        // direct call and can't wait for itself.
        if (m == 1) return mailbox.Send(ha, 2, w + 1, 0) + 1;
        if (m == 2) {
            // Queued before the worker gets its result and posts the quit, so b receives it before
            // the loop ends.
            mailbox.Post(hb, 3, 0, 0);
            return w * 10;
        }
        return 0;
    };
    intptr_t result = 0;
    std::thread worker([&] {
        result = mailbox.Send(ha, 1, 1, 0);
        QuitFromAnyThread(mailbox);
    });
    Exec();
    worker.join();
    EXPECT_EQ(result, 21);
    EXPECT_EQ(a.Messages(), (TMessages{1, 2}));
    EXPECT_EQ(b.Messages(), (TMessages{3}));
}

TEST_F(QtMailbox, WhatHandlersThrowNeverReachesQt)
{
    std::vector<uint32_t> reported;
    // A task has no message number and is reported with 0, hence the list 9, 9, 0.
    mailbox.SetExceptionHandler([&](std::exception_ptr, uint32_t message) { reported.push_back(message); });
    a.react = [](uint32_t m, intptr_t, intptr_t) -> intptr_t {
        if (m == 9) throw std::runtime_error("boom");
        return 1;
    };
    intptr_t fromWorker = -1;
    std::thread worker([&] {
        // The handler's exception must not leave the worker waiting: the send returns 0 in its
        // place.
        fromWorker = mailbox.Send(ha, 9, 0, 0);
        mailbox.Post(ha, 9, 0, 0);
        // Not derived from std::exception, so catching only that type would let it through.
        mailbox.PostTask([] { throw 1; });
        // Its arrival shows that the messages behind a throwing one are still delivered.
        mailbox.Post(ha, 2, 0, 0);
        QuitFromAnyThread(mailbox);
    });
    Exec(); // the loop survives every throw
    worker.join();
    EXPECT_EQ(fromWorker, 0);
    EXPECT_EQ(a.Messages(), (TMessages{9, 9, 2}));
    EXPECT_EQ(reported, (std::vector<uint32_t>{9, 9, 0}));
}

TEST_F(QtMailbox, ABurstOfPostsCostsOneEvent)
{
    TUserEventCounter counter;
    QCoreApplication::instance()->installEventFilter(&counter);
    for (int i = 0; i < 1000; ++i) mailbox.Post(ha, 0x500, 0, i);
    // Goes through Qt's own event delivery, since the events are what this test counts.
    QCoreApplication::processEvents();
    EXPECT_EQ(a.calls.size(), 1000u);
    EXPECT_EQ(counter.count, 1);
    mailbox.Post(ha, 0x500, 0, 0);
    QCoreApplication::processEvents();
    // The first event is used up by now, so a post to the emptied queue has to wake the loop
    // again.
    EXPECT_EQ(counter.count, 2);
    QCoreApplication::instance()->removeEventFilter(&counter);
}

TEST_F(QtMailbox, MustBeCreatedOnTheApplicationsThread)
{
    // The application lives on the test's thread, so a constructor call on any other thread has to
    // throw.
    std::thread([] { EXPECT_THROW(TQtMailbox(), std::logic_error); }).join();
}

} // namespace
} // namespace tradeshell
