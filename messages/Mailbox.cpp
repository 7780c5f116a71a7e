/*
 * Carries messages and tasks from any thread to the one that constructed the queue. Post, PostTask
 * and a Send from another thread append to m_incoming under m_mutex through Enqueue;
 * DispatchPending moves the items into m_batch, which belongs to the GUI thread, and runs them
 * without the lock through Run and Deliver. Answer wakes a blocked sender, and Close has to answer
 * the senders still queued, since they wait with no time limit.
 */
#include "Mailbox.h"

#include "Utilities.h"

#include "startup/DebugSink.h"

#include <atomic>
#include <cstdio>
#include <string>
#include <utility>

namespace tradeshell {

namespace {

// The release store in SetMailbox pairs with the acquire load in Mailbox, so a thread that sees
// the pointer also sees the object built before it.
std::atomic<TMailbox*> g_mailbox{nullptr};

// One counter for every mailbox of the process, so that no two receivers ever share a handle.
std::atomic<TMailHandle> g_lastHandle{0};

std::string DescribeException(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
}

} // namespace

TMailbox* Mailbox() { return g_mailbox.load(std::memory_order_acquire); }

void SetMailbox(TMailbox* mailbox) { g_mailbox.store(mailbox, std::memory_order_release); }

TMailQueue::TMailQueue(TWake wake) : m_guiThread(std::this_thread::get_id()), m_wake(std::move(wake)) {}

TMailQueue::~TMailQueue() { Close(); }

TMailHandle TMailQueue::Register(IMailReceiver* receiver)
{
    if (!receiver) return 0;
    std::lock_guard guard(m_mutex);
    if (m_closed) return 0;
    // fetch_add returns the value before the addition, so the first handle is 1 and 0 stays free
    // to mean a refusal or a task.
    const TMailHandle handle = g_lastHandle.fetch_add(1, std::memory_order_relaxed) + 1;
    m_receivers.emplace(handle, receiver);
    return handle;
}

// Items already queued for the handle stay queued; Deliver finds no receiver for them when their
// turn comes and gives 0.
void TMailQueue::Unregister(TMailHandle handle)
{
    std::lock_guard guard(m_mutex);
    m_receivers.erase(handle);
}

void TMailQueue::Enqueue(TItem&& item)
{
    const bool wasEmpty = m_incoming.empty();
    m_incoming.push_back(std::move(item));
    // Three posts before a dispatch wake the GUI thread once; the next wake is due after
    // DispatchPending has emptied m_incoming.
    if (wasEmpty && m_wake) m_wake();
}

bool TMailQueue::Post(TMailHandle handle, uint32_t message, intptr_t wParam, intptr_t lParam)
{
    std::lock_guard guard(m_mutex);
    if (m_closed || m_receivers.find(handle) == m_receivers.end()) return false;
    TItem item;
    item.handle = handle;
    item.message = message;
    item.wParam = wParam;
    item.lParam = lParam;
    Enqueue(std::move(item));
    return true;
}

intptr_t TMailQueue::Send(TMailHandle handle, uint32_t message, intptr_t wParam, intptr_t lParam)
{
    if (IsGuiThread()) return Deliver(handle, message, wParam, lParam);

    // The queued item points into this stack frame, so the function must not return before done is
    // set.
    TSendWaiter waiter;
    {
        std::lock_guard guard(m_mutex);
        if (m_closed || m_receivers.find(handle) == m_receivers.end()) return 0;
        TItem item;
        item.handle = handle;
        item.message = message;
        item.wParam = wParam;
        item.lParam = lParam;
        item.waiter = &waiter;
        Enqueue(std::move(item));
    }
    std::unique_lock lock(waiter.mutex);
    waiter.answered.wait(lock, [&] { return waiter.done; });
    return waiter.result;
}

void TMailQueue::PostTask(std::function<void()> task)
{
    if (!task) return;
    std::unique_lock lock(m_mutex);
    if (m_closed) {
        // The task's captures are released outside the lock: their destructors may post.
        lock.unlock();
        return;
    }
    TItem item;
    item.task = std::move(task);
    Enqueue(std::move(item));
}

size_t TMailQueue::PendingCount() const
{
    std::lock_guard guard(m_mutex);
    // Other threads may not read m_batch, so they count m_incoming alone. With 5 items in the
    // batch, 2 taken and 1 incoming, the GUI thread gets 4.
    const size_t inBatch = IsGuiThread() ? m_batch.size() - m_next : 0;
    return m_incoming.size() + inBatch;
}

void TMailQueue::DispatchPending()
{
    if (!IsGuiThread()) return;
    {
        std::lock_guard guard(m_mutex);
        if (m_batch.empty()) {
            m_batch.swap(m_incoming);
        } else {
            // A nested pump: what arrived queues behind the rest of the running batch.
            for (TItem& item : m_incoming) m_batch.push_back(std::move(item));
            m_incoming.clear();
        }
    }
    // With A, B and C in the batch, a nested pump inside A that finds D runs B, C and D up to its
    // own end of 4; the outer loop then sees m_next at 4, past its end of 3, and stops.
    const size_t end = m_batch.size();
    ++m_depth;
    while (m_next < end) {
        // Moved out first: a nested pump may grow the batch while this item runs.
        TItem item = std::move(m_batch[m_next++]);
        Run(item);
    }
    --m_depth;
    // An outer loop still uses m_next and the batch, so just the outermost call may reset them.
    if (m_depth == 0) {
        m_batch.clear();
        m_next = 0;
    }
}

void TMailQueue::Run(TItem& item)
{
    if (item.handle == 0) {
        try {
            item.task();
        } catch (...) {
            Report(std::current_exception(), 0);
        }
        return;
    }
    // Deliver lets no exception of the receiver out, so a waiting sender is answered even when the
    // receiver throws.
    const intptr_t result = Deliver(item.handle, item.message, item.wParam, item.lParam);
    if (item.waiter) Answer(*item.waiter, result);
}

intptr_t TMailQueue::Deliver(TMailHandle handle, uint32_t message, intptr_t wParam, intptr_t lParam)
{
    IMailReceiver* receiver = nullptr;
    {
        std::lock_guard guard(m_mutex);
        const auto found = m_receivers.find(handle);
        if (found == m_receivers.end()) return 0;
        // The handler runs after the lock is released, because it may post or register and m_mutex
        // is not recursive.
        receiver = found->second;
    }
    try {
        return receiver->HandleMessage(message, wParam, lParam);
    } catch (...) {
        Report(std::current_exception(), message);
        return 0;
    }
}

void TMailQueue::Answer(TSendWaiter& waiter, intptr_t result)
{
    // Notified under the waiter's lock: the sender's stack frame, which holds the waiter, may end
    // as soon as it sees done.
    std::lock_guard guard(waiter.mutex);
    waiter.result = result;
    waiter.done = true;
    waiter.answered.notify_one();
}

void TMailQueue::Report(std::exception_ptr error, uint32_t message) noexcept
{
    try {
        if (m_onException) {
            m_onException(error, message);
            return;
        }
        if (!DebugSinkEnabled()) return;
        char head[64];
        if (message == 0)
            std::snprintf(head, sizeof head, "mailbox: a task raised: ");
        else
            std::snprintf(head, sizeof head, "mailbox: the receiver of message 0x%X raised: ", unsigned(message));
        DebugTrace(head + DescribeException(error));
    } catch (...) {
        // A failing handler must not take the dispatch loop down with it.
    }
}

void TMailQueue::Close()
{
    // Declared outside the lock's scope so that dropped tasks are destroyed after it is released;
    // their captures may call back into the queue.
    std::vector<TItem> dropped;
    {
        std::lock_guard guard(m_mutex);
        if (m_closed) return;
        m_closed = true;
        m_receivers.clear();
        dropped.swap(m_incoming);
    }
    if (IsGuiThread()) {
        for (size_t i = m_next; i < m_batch.size(); ++i) dropped.push_back(std::move(m_batch[i]));
        m_batch.clear();
        m_next = 0;
    }
    for (TItem& item : dropped)
        if (item.waiter) Answer(*item.waiter, 0);
}

} // namespace tradeshell
