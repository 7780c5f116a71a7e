// TLinkEvents: the link's five auto-reset events on one condition variable, so that a caller can
// wait for any of several. Closing them (when the link terminates) wakes every wait for good.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <optional>

namespace tradeshell {

enum class TLinkEvent : uint8_t { ConnectRequest, Connected, AnswerArrived, WaitInterrupted, Disconnected };

class TLinkEvents {
public:
    void Set(TLinkEvent event);
    void Reset(TLinkEvent event);
    // Waits until one of the events is set and resets it (the earliest in the list wins when
    // several are); nullopt when the time ran out or the events were closed.
    std::optional<TLinkEvent> WaitAny(std::initializer_list<TLinkEvent> events, std::chrono::milliseconds timeout);
    std::optional<TLinkEvent> WaitAny(std::initializer_list<TLinkEvent> events); // no limit
    // Waits out the time; false when the events were closed meanwhile (or before).
    bool Sleep(std::chrono::milliseconds duration);
    void Close();
    bool Closed() const;

private:
    std::optional<TLinkEvent> Take(std::initializer_list<TLinkEvent> events); // under m_mutex

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_set[5] = {};
    bool m_closed = false;
};

} // namespace tradeshell
