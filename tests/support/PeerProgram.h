// Another program's window in a test: an endpoint of the local command channel under a handle of
// the test's choosing, served on a thread of its own, so that the program under test (a window on
// the test's own event loop, or a process of its own) can talk to it while the test waits.
#pragma once

#include "remote/commands/CommandEndpoint.h"
#include "remote/commands/SendCopyData.h"

#include <poll.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tradeshell::test {

// Another program's window: an endpoint under handle, serving it and sending what the test asks.
class TPeerProgram {
public:
    TPeerProgram(std::string folder, std::string display, intptr_t handle)
        : m_thread([this, folder, display, handle] { Run(folder, display, handle); })
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_ready; });
    }
    ~TPeerProgram()
    {
        m_stop = true;
        m_thread.join();
    }
    TPeerProgram(const TPeerProgram&) = delete;
    TPeerProgram& operator=(const TPeerProgram&) = delete;

    bool Opened() const { return m_opened; }
    // Runs inside the handler for each command that reaches this window; what it returns (a target
    // and a text) is sent from there at once, before the command is answered.
    using TReply = std::function<std::optional<std::pair<intptr_t, std::string>>(intptr_t sender, const std::string& text)>;
    void SetReply(TReply reply)
    {
        std::lock_guard lock(m_mutex);
        m_reply = std::move(reply);
    }
    // Queued; the thread sends it as this window and waits for the answer.
    void Send(intptr_t target, std::string text)
    {
        std::lock_guard lock(m_mutex);
        m_queue.emplace_back(target, std::move(text));
        ++m_queued;
    }
    bool AllAnswered() const
    {
        std::lock_guard lock(m_mutex);
        return m_answered == m_queued;
    }
    // What reached this window, as "<sender>:<text>".
    std::vector<std::string> Received() const
    {
        std::lock_guard lock(m_mutex);
        return m_received;
    }
    std::vector<TCopyDataStatus> Statuses() const
    {
        std::lock_guard lock(m_mutex);
        return m_statuses;
    }

private:
    void Run(const std::string& folder, const std::string& display, intptr_t handle)
    {
        TCommandEndpoint* self = nullptr;
        TCommandEndpoint endpoint([this, &self](intptr_t sender, std::string_view text) {
            TReply reply;
            {
                std::lock_guard lock(m_mutex);
                m_received.push_back(std::to_string(sender) + ":" + std::string(text));
                reply = m_reply;
            }
            if (!reply) return;
            if (auto send = reply(sender, std::string(text))) Record(SendCopyData(send->first, send->second, *self));
        });
        self = &endpoint;
        std::string error;
        m_opened = endpoint.Open(folder, display, handle, error);
        {
            std::lock_guard lock(m_mutex);
            m_ready = true;
        }
        m_changed.notify_all();
        while (!m_stop) {
            std::optional<std::pair<intptr_t, std::string>> next;
            {
                std::lock_guard lock(m_mutex);
                if (!m_queue.empty()) {
                    next = std::move(m_queue.front());
                    m_queue.pop_front();
                }
            }
            if (next) {
                Record(SendCopyData(next->first, next->second, endpoint));
                std::lock_guard lock(m_mutex);
                ++m_answered;
                continue;
            }
            pollfd ready{endpoint.Descriptor(), POLLIN, 0};
            if (poll(&ready, 1, 10) > 0) endpoint.ServeReady();
        }
    }

    void Record(const TCopyDataResult& result)
    {
        std::lock_guard lock(m_mutex);
        m_statuses.push_back(result.status);
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_ready = false;
    std::atomic<bool> m_opened = false, m_stop = false;
    std::deque<std::pair<intptr_t, std::string>> m_queue;
    size_t m_queued = 0, m_answered = 0;
    std::vector<std::string> m_received;
    std::vector<TCopyDataStatus> m_statuses;
    TReply m_reply;
    std::thread m_thread;
};

} // namespace tradeshell::test
