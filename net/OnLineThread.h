// TOnLineThread: the keep-alive thread of a link. While the link is connected and a module has
// switched keep-alive on, it has the link send a keep-alive packet whenever the link has been quiet
// for the entry's KeepOnLine interval. It sleeps on a condition variable until the next keep-alive
// is due or the link wakes it, so an idle link costs no CPU time.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace tradeshell {

// What the keep-alive thread needs of its link. Called on the keep-alive thread.
class IKeepAliveLink {
public:
    // Connected and the keep-alive flag on.
    virtual bool KeepAliveReady() = 0;
    // The entry's last send tick, of any packet.
    virtual uint32_t LastSendTick() = 0;
    // The entry's interval in milliseconds.
    virtual int32_t KeepOnLine() = 0;
    // The provider loop under the provider lock: fills and sends the keep-alive packet for every
    // provider and stores the tick of each send in lastKeepAliveTick. May throw; the thread ignores it.
    virtual void SendKeepAlivePackets(uint32_t& lastKeepAliveTick) = 0;

protected:
    ~IKeepAliveLink() = default;
};

class TOnLineThread {
public:
    // Starts the thread; the link outlives it. keepTime (Config.ini [System] KeepTime): measure the interval from the last
    // keep-alive instead of the last packet sent. threadName is cut to the 15 bytes a thread name
    // may have.
    TOnLineThread(IKeepAliveLink* link, bool keepTime, std::string threadName);
    // Stops and joins the thread; not from inside SendKeepAlivePackets.
    ~TOnLineThread();

    TOnLineThread(const TOnLineThread&) = delete;
    TOnLineThread& operator=(const TOnLineThread&) = delete;

    // Any thread: the link's state or keep-alive flag changed, or a provider came; look again now.
    void Wake();

private:
    // What one look at the link decided.
    struct TNext {
        bool again = false;       // look again at once
        bool waitForWake = false; // nothing to do until Wake
        uint32_t waitMs = 0;      // otherwise: look again after this long
    };

    void Run();
    TNext Check();

    IKeepAliveLink* const m_link;
    const bool m_keepTime;
    const std::string m_threadName;

    // Keep-alive thread only.
    uint32_t m_lastKeepAliveTick = 0;
    bool m_everReady = false;
    bool m_attempted = false;       // since the last Wake
    uint32_t m_lastAttemptTick = 0; // when the link was last asked to send

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_woken = false;
    bool m_terminated = false;
    std::thread m_thread; // last: started once everything above is set
};

} // namespace tradeshell
