// TMarketService: the link to the market server. Everything is the trade link's except the wire
// header: 8 bytes instead of 32, converted both ways so that modules always see the 32-byte form.
#pragma once

#include "net/TCPService.h"

#include <cstddef>
#include <cstdint>

namespace tradeshell {

class TMarketService final : public TTCPService {
public:
    static constexpr int32_t kWireHeaderSize = 8;
    // The protocol id that says the real id is the word at offset 6.
    static constexpr uint16_t kEscapedProtocolId = 0xF105;
    // Byte 5 on sending: the three flag bits clear.
    static constexpr uint8_t kSendFlags = 0x0A;

    using TTCPService::TTCPService;
    ~TMarketService() override;

    // The 32-byte packet header for a received 8-byte market header.
    static void HeaderFromWire(const uint8_t* wire, uint8_t* header);
    // The 8-byte market header for a packet's 32-byte header.
    static void HeaderToWire(const uint8_t* header, uint8_t* wire);

protected:
    TSocketPacket* ReadPacket(TProxyTCPClient& connection) override;
    void WritePacket(TProxyTCPClient& connection, ISocketPacket& packet) override;
    size_t CompleteWireSize(const uint8_t* data, size_t available) const override;
};

} // namespace tradeshell
