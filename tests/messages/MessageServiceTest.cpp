/*
 * Tests the subscriptions of TMessageService together with a working TPlainMailbox. A test
 * registers recording windows with the mailbox, subscribes their handles at the service and
 * broadcasts; the mailbox then calls HandleMessage, which appends to one shared journal. Send
 * forms fill the journal before they return, while post forms need ProcessPending or RunUntil on
 * the test's own thread, which plays the GUI thread. The journal has no lock and relies on
 * handlers running on that thread only.
 */
#include "messages/MessageService.h"
#include "messages/PlainMailbox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace tradeshell;
using namespace std::chrono_literals;

namespace {

constexpr uint32_t kMessage = 0xE100;
constexpr uint32_t kOther = 0xE101;

// One call of HandleMessage. The thread is kept so that a test can check where the handler ran.
struct TDelivery {
    std::string receiver;
    uint32_t message;
    intptr_t wParam;
    intptr_t lParam;
    std::thread::id thread;

    // The thread takes part in the comparison, so comparing whole journals also checks where each
    // delivery happened.
    bool operator==(const TDelivery&) const = default;
};

// A window: records what it gets; OnMessage lets a test act from inside the handler.
class TWindow final : public IMailReceiver {
public:
    TWindow(std::string name, std::vector<TDelivery>& journal) : m_name(std::move(name)), m_journal(journal) {}

    intptr_t HandleMessage(uint32_t message, intptr_t wParam, intptr_t lParam) override
    {
        // Recorded before OnMessage runs, so whatever the callback sends in turn stands after this
        // entry in the journal.
        m_journal.push_back({m_name, message, wParam, lParam, std::this_thread::get_id()});
        if (OnMessage) OnMessage(message);
        return 1;
    }

    std::function<void(uint32_t)> OnMessage;

private:
    std::string m_name;
    std::vector<TDelivery>& m_journal;
};

class MessageServiceTest : public ::testing::Test {
protected:
    // The mailbox is given the window's address. Each window therefore has its own heap block:
    // when the vector grows, the pointers move but the windows stay. Windows are numbered for
    // WindowOf in the order of these calls.
    TMailHandle AddWindow(const std::string& name)
    {
        m_windows.push_back(std::make_unique<TWindow>(name, m_journal));
        return m_mailbox.Register(m_windows.back().get());
    }
    TWindow& WindowOf(size_t index) { return *m_windows[index]; }

    std::vector<std::string> Receivers() const
    {
        std::vector<std::string> names;
        for (const TDelivery& d : m_journal) names.push_back(d.receiver);
        return names;
    }

    // The order of these members matters. The service takes the mailbox's address, and the windows
    // hold a reference to the journal, so the mailbox and the journal are declared earlier and
    // destroyed later than their users.
    TPlainMailbox m_mailbox;
    TMessageService m_service{&m_mailbox};
    std::vector<TDelivery> m_journal;
    std::vector<std::unique_ptr<TWindow>> m_windows;
};

} // namespace

TEST_F(MessageServiceTest, WindowsAreServedInOrderOfFirstSubscriptionAndEachOnce)
{
    TMailHandle a = AddWindow("A"), b = AddWindow("B"), c = AddWindow("C");
    m_service.AddListener(b, kOther); // B's record comes first, whatever it subscribes to later
    m_service.AddListener(a, kMessage);
    // B gets the same number twice in one call, and A gets it in two separate calls below. Neither
    // may be served twice.
    const uint32_t twice[] = {kMessage, kMessage};
    m_service.AddListeners(b, twice, 2);
    m_service.AddListener(c, kMessage);
    m_service.AddListener(a, kMessage);

    // Two different values, one of them negative, would expose swapped arguments or a lost sign.
    m_service.SendToListeners(kMessage, 7, -8);

    std::thread::id self = std::this_thread::get_id();
    EXPECT_EQ(m_journal, (std::vector<TDelivery>{{"B", kMessage, 7, -8, self},
                                                 {"A", kMessage, 7, -8, self},
                                                 {"C", kMessage, 7, -8, self}}));
}

TEST_F(MessageServiceTest, RemoveListenerDropsTheWholeSubscriptionAndIgnoresStrangers)
{
    TMailHandle a = AddWindow("A"), b = AddWindow("B");
    TMailHandle stranger = AddWindow("stranger");
    // The repeated number checks that removal leaves nothing behind: if only one entry went, A
    // would still receive a message below.
    const uint32_t numbers[] = {kMessage, kOther, kMessage};
    m_service.AddListeners(a, numbers, 3);
    m_service.AddListener(b, kMessage);

    // This handle is known to the mailbox but was never subscribed, so removing it must leave A
    // and B as they are.
    m_service.RemoveListener(stranger);
    m_service.SendToListeners(kMessage, 0, 0);
    EXPECT_EQ(Receivers(), (std::vector<std::string>{"A", "B"}));

    m_journal.clear();
    m_service.RemoveListener(a);
    m_service.SendToListeners(kMessage, 0, 0);
    m_service.SendToListeners(kOther, 0, 0);
    EXPECT_EQ(Receivers(), (std::vector<std::string>{"B"}));

    // A window that subscribes again comes last now.
    m_journal.clear();
    m_service.AddListener(a, kMessage);
    m_service.SendToListeners(kMessage, 0, 0);
    EXPECT_EQ(Receivers(), (std::vector<std::string>{"B", "A"}));
}

TEST_F(MessageServiceTest, NobodySubscribedAndBadArgumentsDoNothing)
{
    TMailHandle a = AddWindow("A");
    // A null array with a positive count, then a valid array with counts of 0 and -1: none of the
    // three calls may subscribe A.
    m_service.AddListeners(a, nullptr, 3);
    const uint32_t one[] = {kMessage};
    m_service.AddListeners(a, one, 0);
    m_service.AddListeners(a, one, -1);
    EXPECT_TRUE(m_service.ListenersOf(kMessage).empty());

    m_service.AddListener(a, kOther);
    m_service.SendToListeners(kMessage, 0, 0);
    m_service.PostToListeners(kMessage, 0, 0);
    m_mailbox.ProcessPending();
    EXPECT_TRUE(m_journal.empty());
}

TEST_F(MessageServiceTest, AWindowGoneWithoutRemoveListenerStaysListedAndTheOthersStillReceive)
{
    TMailHandle a = AddWindow("A"), b = AddWindow("B");
    m_service.AddListener(a, kMessage);
    m_service.AddListener(b, kMessage);
    // Only the mailbox forgets A. The service isn't told and keeps the handle in its list.
    m_mailbox.Unregister(a);

    m_service.SendToListeners(kMessage, 1, 0);
    m_service.PostToListeners(kMessage, 2, 0);
    m_mailbox.ProcessPending();

    EXPECT_EQ(m_service.ListenersOf(kMessage), (std::vector<TMailHandle>{a, b}));
    // One B comes from the send and one from the post; the dead handle ahead of it stops neither
    // broadcast.
    EXPECT_EQ(Receivers(), (std::vector<std::string>{"B", "B"}));
}

// Send and SendNotify deliver before they return; Post and PostNotify queue for the window's thread.
TEST_F(MessageServiceTest, SendFormsDeliverAtOncePostFormsWhenTheLoopRuns)
{
    using TBroadcast = void (TMessageService::*)(uint32_t, intptr_t, intptr_t);
    const struct {
        const char* name;
        TBroadcast broadcast;
        bool synchronous;
    } cases[] = {
        {"SendToListeners", &TMessageService::SendToListeners, true},
        {"SendNotify", &TMessageService::SendNotify, true},
        {"PostToListeners", &TMessageService::PostToListeners, false},
        {"PostNotify", &TMessageService::PostNotify, false},
    };
    TMailHandle a = AddWindow("A"), b = AddWindow("B");
    m_service.AddListener(a, kMessage);
    m_service.AddListener(b, kMessage);

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_journal.clear();
        (m_service.*c.broadcast)(kMessage, 11, 22);
        EXPECT_EQ(m_journal.size(), c.synchronous ? 2u : 0u);
        // After a send form nothing is pending and this adds no delivery, so the same expectations
        // fit all four cases.
        m_mailbox.ProcessPending();
        EXPECT_EQ(Receivers(), (std::vector<std::string>{"A", "B"}));
        EXPECT_EQ(m_journal.back().wParam, 11);
        EXPECT_EQ(m_journal.back().lParam, 22);
    }
}

TEST_F(MessageServiceTest, AHandlerMaySubscribeUnsubscribeAndBroadcastAgain)
{
    TMailHandle a = AddWindow("A"), b = AddWindow("B"), c = AddWindow("C");
    m_service.AddListener(a, kMessage);
    m_service.AddListener(b, kMessage);
    // Runs inside the delivery to A, while the broadcast of kMessage still has B to serve. It
    // subscribes C, reaches it through a nested send and removes it again, which gives the order
    // A, C, B. The outer broadcast has to survive these changes to the subscriptions.
    WindowOf(0).OnMessage = [&](uint32_t message) {
        if (message != kMessage) return;
        m_service.AddListener(c, kOther);
        m_service.SendToListeners(kOther, 0, 0);
        m_service.RemoveListener(c);
    };

    m_service.SendToListeners(kMessage, 0, 0);

    EXPECT_EQ(Receivers(), (std::vector<std::string>{"A", "C", "B"}));
    EXPECT_EQ(m_service.ListenersOf(kOther), std::vector<TMailHandle>{});
}

// The worker's Send waits for the GUI thread; meanwhile the GUI thread subscribes and broadcasts
// itself. With the lock held across delivery each would wait for the other for ever.
TEST_F(MessageServiceTest, AWorkersSendNeverBlocksTheGuiThreadsOwnCalls)
{
    TMailHandle a = AddWindow("A"), b = AddWindow("B");
    m_service.AddListener(a, kMessage);
    std::atomic<bool> sent{false};
    std::thread::id worker;
    std::thread thread([&] {
        // A plain variable is enough here, because the test reads it only after join.
        worker = std::this_thread::get_id();
        m_service.SendToListeners(kMessage, 5, 0);
        sent = true;
        // B is already subscribed by now: the send above returns only when the GUI thread runs its
        // loop, and that comes after its AddListener call.
        m_service.PostToListeners(kOther, 0, 0); // wakes the loop below
    });

    auto deadline = std::chrono::steady_clock::now() + 60s;
    // Counting pending entries doesn't run them, so the worker's send stays unanswered while this
    // thread makes its own calls. The deadline turns a hang into a failed assertion.
    while (m_mailbox.PendingCount() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    ASSERT_EQ(m_mailbox.PendingCount(), 1u) << "the worker's Send is waiting for this thread";

    m_service.AddListener(b, kOther);
    m_service.SendToListeners(kOther, 6, 0);
    // Serves the waiting send, which lets the worker go on and set the flag.
    EXPECT_TRUE(m_mailbox.RunUntil([&] { return sent.load(); }, 60s));
    thread.join();
    // RunUntil may stop as soon as the flag is set, before the worker's last post is queued. Only
    // after join is that post certain to be there, so the queue is drained once more.
    m_mailbox.ProcessPending();

    std::thread::id gui = std::this_thread::get_id();
    EXPECT_NE(gui, worker);
    EXPECT_EQ(m_journal, (std::vector<TDelivery>{{"B", kOther, 6, 0, gui},
                                                 {"A", kMessage, 5, 0, gui},
                                                 {"B", kOther, 0, 0, gui}}));
}

TEST_F(MessageServiceTest, PostsFromSeveralWorkersArriveOnTheGuiThreadInEachWorkersOrder)
{
    TMailHandle a = AddWindow("A");
    m_service.AddListener(a, kMessage);
    constexpr int kWorkers = 4, kPosts = 200;
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w)
        workers.emplace_back([&, w] {
            for (int i = 0; i < kPosts; ++i) m_service.PostToListeners(kMessage, w, i);
        });
    // Posting doesn't wait for a receiver, so the workers can finish although no loop is running
    // yet.
    for (std::thread& t : workers) t.join();
    EXPECT_TRUE(m_mailbox.RunUntil([&] { return m_journal.size() == size_t(kWorkers * kPosts); }, 60s));

    std::vector<intptr_t> next(kWorkers, 0);
    for (const TDelivery& d : m_journal) {
        ASSERT_EQ(d.thread, std::this_thread::get_id());
        // Workers may interleave freely, but each has its own counter. The entries with wParam 2,
        // for example, must carry 0, 1, 2 and so on in lParam; a gap, a repeat or a swap fails.
        ASSERT_EQ(d.lParam, next[size_t(d.wParam)]++) << "worker " << d.wParam;
    }
}

TEST_F(MessageServiceTest, InterfaceSlotsDoNotCount)
{
    IMessageService* service = &m_service;
    for (int i = 0; i < 3; ++i) {
        // The answer stays at -1 in every round, so callers can't use it to track the object's
        // lifetime.
        EXPECT_EQ(service->AddRef(), -1);
        EXPECT_EQ(service->Release(), -1);
    }
    // Starts as neither null nor the service, so a query that wrote nothing would be noticed.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(service->QueryInterface(IMessageService::IID, &object), kResultOk);
    EXPECT_EQ(object, service);
    EXPECT_EQ(service->QueryInterface(IID_IInterface, &object), kResultOk);
    EXPECT_EQ(object, service);
    EXPECT_EQ(service->QueryInterface(IMainWindowService::IID, &object), kResultNoInterface);
    // A failed query must also clear the pointer that the successful one left here.
    EXPECT_EQ(object, nullptr);
}

TEST(MessageServiceMailboxTest, UsesTheProcessMailboxAndDeliversNothingWithoutOne)
{
    std::vector<TDelivery> journal;
    TWindow window("A", journal);
    TPlainMailbox mailbox;
    // Such a service looks for the process mailbox when it broadcasts, not when it is built, so a
    // mailbox set later still counts.
    TMessageService service; // no mailbox of its own
    service.AddListener(mailbox.Register(&window), kMessage);

    SetMailbox(nullptr);
    service.SendToListeners(kMessage, 0, 0);
    service.PostToListeners(kMessage, 0, 0);
    mailbox.ProcessPending();
    EXPECT_TRUE(journal.empty());

    SetMailbox(&mailbox);
    service.SendToListeners(kMessage, 0, 0);
    // The mailbox is a local object, so the process-wide pointer may not outlive it.
    SetMailbox(nullptr);
    // Just the last send arrived: broadcasts made without a mailbox are dropped, not kept for
    // later.
    EXPECT_EQ(journal.size(), 1u);
}
