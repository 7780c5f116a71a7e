// The mailbox: how any thread reaches the receivers that live on the GUI thread (windows, the
// hidden windows of the services). Receivers register under integer handles; a message keeps its
// number and two pointer-sized parameters, so that a parameter may carry an address.
//
// Post queues a message to the GUI thread and returns at once. Send is a direct call on the GUI
// thread; from any other thread it queues the message and blocks until the GUI thread has run it,
// then returns the receiver's result. Posted messages, sends from other threads and tasks share one
// queue per mailbox and run in the order they arrived, so a thread's own messages to a receiver
// arrive in the order it made them (a cross-thread Send waits behind what is already queued).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tradeshell {

// Pointer-sized, never 0 and never handed out twice in a process, so that a handle which outlived
// its receiver names nobody.
using TMailHandle = intptr_t;

// Implemented by whatever takes messages. Called on the GUI thread only.
class IMailReceiver {
public:
    virtual intptr_t HandleMessage(uint32_t message, intptr_t wParam, intptr_t lParam) = 0;

protected:
    ~IMailReceiver() = default;
};

// Implemented by the plain loop of core tests and tools (TPlainMailbox) and by the GUI's adapter on
// Qt's event loop (TQtMailbox). The GUI thread is the thread the mailbox belongs to.
class TMailbox {
public:
    virtual ~TMailbox() = default;

    // Any thread. The receiver lives on the GUI thread. A null receiver gets 0.
    virtual TMailHandle Register(IMailReceiver* receiver) = 0;
    // GUI thread. Afterwards the receiver is never called again, not even for messages that were
    // queued for it before; a cross-thread Send waiting for it returns 0. An unknown handle is
    // ignored.
    virtual void Unregister(TMailHandle handle) = 0;
    // Any thread, returns at once. False for an unknown handle.
    virtual bool Post(TMailHandle handle, uint32_t message, intptr_t wParam, intptr_t lParam) = 0;
    // Any thread. The receiver's result; 0 for an unknown handle and when the receiver throws.
    virtual intptr_t Send(TMailHandle handle, uint32_t message, intptr_t wParam, intptr_t lParam) = 0;
    // Any thread, returns at once: the task runs once on the GUI thread, in order with the posted
    // messages, also when it was queued on the GUI thread itself. An empty task is ignored.
    virtual void PostTask(std::function<void()> task) = 0;
    // GUI thread: runs what was pending at the call, once. The places that must keep the user
    // interface alive while they work call it. On any other thread it does nothing.
    virtual void ProcessPending() = 0;
    virtual bool IsGuiThread() const = 0;
};

// The process-wide mailbox, installed at start (nullptr until then). Any thread may read it.
TMailbox* Mailbox();
void SetMailbox(TMailbox* mailbox);

// Receives, on the GUI thread, an exception that a receiver or a task let out; the message number
// is 0 for a task. Without one the exception is traced to the debug sink. Nothing a receiver throws
// ever reaches the sender or the event loop.
using TMailExceptionHandler = std::function<void(std::exception_ptr error, uint32_t message)>;

// The queue and the receiver table that both mailboxes share; each adds only the way the GUI thread
// is woken and waits. The thread that constructs the queue is its GUI thread.
class TMailQueue {
public:
    // Called on the posting thread, under the queue's lock, each time the queue turns non-empty; it
    // must only wake the GUI thread and never call back into the queue.
    using TWake = std::function<void()>;

    explicit TMailQueue(TWake wake);
    ~TMailQueue();
    TMailQueue(const TMailQueue&) = delete;
    TMailQueue& operator=(const TMailQueue&) = delete;

    // As in TMailbox.
    TMailHandle Register(IMailReceiver* receiver);
    void Unregister(TMailHandle handle);
    bool Post(TMailHandle handle, uint32_t message, intptr_t wParam, intptr_t lParam);
    intptr_t Send(TMailHandle handle, uint32_t message, intptr_t wParam, intptr_t lParam);
    void PostTask(std::function<void()> task);
    bool IsGuiThread() const { return std::this_thread::get_id() == m_guiThread; }

    // GUI thread: runs the items queued before the call. Called from inside a handler (a nested
    // pump), it first finishes the items still waiting in the batch being run, so that the order
    // holds. Items queued meanwhile wait for the next call. Nothing on any other thread.
    void DispatchPending();
    // Items queued and not yet run.
    size_t PendingCount() const;

    // GUI thread, when the mailbox goes away: every later call is refused, waiting senders get 0
    // and what is still queued is dropped.
    void Close();

    // GUI thread, before the first message.
    void SetExceptionHandler(TMailExceptionHandler handler) { m_onException = std::move(handler); }

private:
    // A cross-thread Send waits on its own stack for the GUI thread's answer.
    struct TSendWaiter {
        std::mutex mutex;
        std::condition_variable answered;
        bool done = false;
        intptr_t result = 0;
    };

    struct TItem {
        TMailHandle handle = 0; // 0: a task
        uint32_t message = 0;
        intptr_t wParam = 0;
        intptr_t lParam = 0;
        TSendWaiter* waiter = nullptr; // set for a cross-thread Send
        std::function<void()> task;
    };

    void Enqueue(TItem&& item); // under the lock
    void Run(TItem& item);
    intptr_t Deliver(TMailHandle handle, uint32_t message, intptr_t wParam, intptr_t lParam);
    void Report(std::exception_ptr error, uint32_t message) noexcept;
    static void Answer(TSendWaiter& waiter, intptr_t result);

    const std::thread::id m_guiThread;
    const TWake m_wake;

    mutable std::mutex m_mutex; // guards the receivers, the incoming items and the closed flag
    std::unordered_map<TMailHandle, IMailReceiver*> m_receivers;
    std::vector<TItem> m_incoming;
    bool m_closed = false;

    // GUI thread only: the batch being run and the position in it. Both vectors keep their
    // capacity, so a steady stream of messages allocates nothing.
    std::vector<TItem> m_batch;
    size_t m_next = 0;
    int m_depth = 0;
    TMailExceptionHandler m_onException;
};

// What both mailboxes share: the queue does the work, and a mailbox adds how its GUI thread is
// woken (the queue's wake function) and how it waits. The wake function reaches the derived
// mailbox's members, so a derived destructor closes the queue before they go.
class TQueuedMailbox : public TMailbox {
public:
    TMailHandle Register(IMailReceiver* receiver) override { return m_queue.Register(receiver); }
    void Unregister(TMailHandle handle) override { m_queue.Unregister(handle); }
    bool Post(TMailHandle handle, uint32_t message, intptr_t wParam, intptr_t lParam) override
    {
        return m_queue.Post(handle, message, wParam, lParam);
    }
    intptr_t Send(TMailHandle handle, uint32_t message, intptr_t wParam, intptr_t lParam) override
    {
        return m_queue.Send(handle, message, wParam, lParam);
    }
    void PostTask(std::function<void()> task) override { m_queue.PostTask(std::move(task)); }
    bool IsGuiThread() const override { return m_queue.IsGuiThread(); }

    void SetExceptionHandler(TMailExceptionHandler handler) { m_queue.SetExceptionHandler(std::move(handler)); }
    size_t PendingCount() const { return m_queue.PendingCount(); }

protected:
    explicit TQueuedMailbox(TMailQueue::TWake wake) : m_queue(std::move(wake)) {}
    TMailQueue& Queue() { return m_queue; }

private:
    TMailQueue m_queue;
};

} // namespace tradeshell
