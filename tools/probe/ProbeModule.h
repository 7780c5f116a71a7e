// The probe's own module object on the link: it frames packets as the command line says, prints
// every state change, every packet of the ids it registered for and every keep-alive packet it
// fills.
#pragma once

#include "ProbeOptions.h"
#include "ProbeOutput.h"

#include <tradeshell/helpers.h>
#include <tradeshell/tcp.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>

namespace tradeshell {

class TProbeModule final
    : public TModuleObject<ITCP_PacketSize, ITCP_StateNotify, ITCP_RecvNotify, ITCP_KeepAlivePacket> {
public:
    // limit: packets to print at most; beyond it further packets are ignored. keepAlive: the
    // packet that BuildKeepAlivePacket fills; none leaves the packet as the link gives it.
    TProbeModule(TProbeOutput& output, int32_t headerLength, std::map<uint16_t, int32_t> recordSizes,
                 std::optional<int64_t> limit, std::optional<TProbeKeepAlive> keepAlive);

    // ITCP_PacketSize, link threads.
    int32_t HeaderSize() override { return m_headerLength; }
    int32_t RecordSize(uint16_t id) override;
    // ITCP_StateNotify, any thread.
    void StateChanged(uint8_t state, const char* text) override;
    // ITCP_RecvNotify, GUI thread.
    void Receive(ISocketPacket* packet) override;
    // ITCP_KeepAlivePacket, the keep-alive thread.
    bool BuildKeepAlivePacket(ISocketPacket* packet) override;

    int64_t Received() const { return m_received.load(); }
    bool LimitReached() const { return m_limit && m_received.load() >= *m_limit; }
    // True once the link reported state 1 (connected), whatever happened later.
    bool EverConnected() const { return m_everConnected.load(); }

    // "connecting", "connected", "disconnected", "answer timed out", "failed"; "" for other codes.
    static const char* StateName(uint8_t state);

private:
    using TClock = std::chrono::steady_clock;

    TProbeOutput& m_output;
    const int32_t m_headerLength;
    const std::map<uint16_t, int32_t> m_recordSizes;
    const std::optional<int64_t> m_limit;
    const std::optional<TProbeKeepAlive> m_keepAlive;
    std::atomic<int64_t> m_received{0};
    std::atomic<int64_t> m_keepAlives{0};
    std::atomic<bool> m_everConnected{false};
    // When the link last lost its connection or failed to connect, for the pause before the next
    // attempt.
    std::mutex m_stateMutex;
    std::optional<TClock::time_point> m_downSince;
    bool m_attempting = false;
};

} // namespace tradeshell
