// TLinkThread: one host's part in a connect race. It opens one connection to its host and reports
// the outcome through the race's counters; the race then takes the connection of the host it
// chose and ends every other one.
#pragma once

#include "net/WorkerThread.h"

#include <tradeshell/records.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace tradeshell {

class TProxyTCPClient;

// The counters one race shares among its links. A link's own connect attempt uses the fields of
// the server entry (modules read them there); a host selection keeps its own, so that it never
// disturbs a link racing at the same time.
struct TRaceCounters {
    int32_t* connected;     // links that connected
    int32_t* failed;        // links that gave up
    int32_t* lastConnected; // ordinal of the link that connected last
};

class TLinkThread : public TWorkerThread {
public:
    // The error texts a failed link reports.
    static constexpr const char* kTextTimedOut = "连接超时";
    static constexpr const char* kTextNoConnection = "无法与服务器建立连接";

    // programDir: where Proxy.ini is read for the connection; empty for a direct connection.
    TLinkThread(const TServerItem& entry, int32_t hostIndex, int32_t ordinal, TRaceCounters counters,
                std::string programDir);
    // Ends the race for this link (as Finish(false)) when that was not done.
    ~TLinkThread() override;

    int32_t Ordinal() const { return m_ordinal; }
    int32_t HostIndex() const { return m_hostIndex; }
    bool IsConnected() const { return m_connected.load(std::memory_order_acquire); }
    // How long the connect took, once it succeeded or failed.
    uint32_t ConnectDuration() const { return m_duration.load(std::memory_order_relaxed); }
    // Empty while connecting and after a success.
    std::string ErrorText() const;
    // The socket's or the proxy's own text behind ErrorText; empty as ErrorText is.
    std::string CauseText() const;

    // Ends the race for this link and waits for its thread. The chosen link hands its connection
    // over; any other closes it, which also cuts short a connect still in progress.
    std::shared_ptr<TProxyTCPClient> Finish(bool chosen);

protected:
    void Execute() override;

private:
    const THostItem& m_host;
    const int32_t m_hostIndex;
    const int32_t m_ordinal;
    const TRaceCounters m_counters;
    const std::string m_programDir;

    mutable std::mutex m_mutex; // guards the members below
    std::condition_variable m_doneChanged;
    std::shared_ptr<TProxyTCPClient> m_connection;
    std::string m_error;
    std::string m_cause;
    bool m_done = false;
    bool m_finished = false; // Finish ran: a connection made afterwards is closed at once

    std::atomic<bool> m_connected{false};
    std::atomic<uint32_t> m_duration{0};
};

} // namespace tradeshell
