// The probe's own module object on the link: it frames packets as the command line says, prints
// every state change and every packet of the ids it registered for.
#pragma once

#include "ProbeOutput.h"

#include <tradeshell/helpers.h>
#include <tradeshell/tcp.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <optional>

namespace tradeshell {

class TProbeModule final : public TModuleObject<ITCP_PacketSize, ITCP_StateNotify, ITCP_RecvNotify> {
public:
    // limit: packets to print at most; beyond it further packets are ignored.
    TProbeModule(TProbeOutput& output, int32_t headerLength, std::map<uint16_t, int32_t> recordSizes,
                 std::optional<int64_t> limit);

    // ITCP_PacketSize, link threads.
    int32_t HeaderSize() override { return m_headerLength; }
    int32_t RecordSize(uint16_t id) override;
    // ITCP_StateNotify, any thread.
    void StateChanged(uint8_t state, const char* text) override;
    // ITCP_RecvNotify, GUI thread.
    void Receive(ISocketPacket* packet) override;

    int64_t Received() const { return m_received.load(); }
    bool LimitReached() const { return m_limit && m_received.load() >= *m_limit; }

    // "connecting", "connected", "disconnected", "answer timed out", "failed"; "" for other codes.
    static const char* StateName(uint8_t state);

private:
    TProbeOutput& m_output;
    const int32_t m_headerLength;
    const std::map<uint16_t, int32_t> m_recordSizes;
    const std::optional<int64_t> m_limit;
    std::atomic<int64_t> m_received{0};
};

} // namespace tradeshell
