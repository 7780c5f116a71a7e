// Calls CancelWait on a link a given time after it was armed, from its own thread, unless it is
// disarmed first: a request's wait cancelled as a module would cancel it.
#pragma once

#include <tradeshell/tcp.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace tradeshell {

class TWaitCanceller {
public:
    TWaitCanceller(ITCP_Service& link, std::chrono::milliseconds after);
    // Disarms and waits for the thread.
    ~TWaitCanceller();

    TWaitCanceller(const TWaitCanceller&) = delete;
    TWaitCanceller& operator=(const TWaitCanceller&) = delete;

    // Stops the countdown; true when CancelWait had already been called.
    bool Disarm();

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_disarmed = false;
    bool m_cancelled = false;
    std::thread m_thread;
};

} // namespace tradeshell
