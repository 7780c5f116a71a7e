/*
 * Translates between the 8-byte header on the wire and the 32-byte header that packets carry.
 * ReadPacket converts the wire header first, because the body size in it decides which packet to
 * take from the pool, and then fills the body. WritePacket builds header and body in one buffer
 * and sends it in one call. The two conversions are not mirror images: flags and the escaped id
 * are interpreted on receipt, while sending writes fixed flags.
 */
#include "net/MarketService.h"

#include "net/LinkTrace.h"
#include "net/PacketPool.h"
#include "net/ProxyClient.h"
#include "net/SocketPacket.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace tradeshell {

namespace {

constexpr uint8_t kFlagCompressed = 0x80;
constexpr uint8_t kFlagMoreFollows = 0x40;
constexpr uint8_t kFlagFailure = 0x20;

} // namespace

TMarketService::~TMarketService()
{
    // The link thread reads through this class: it ends before the class goes.
    Stop();
}

void TMarketService::HeaderFromWire(const uint8_t* wire, uint8_t* header)
{
    std::memset(header, 0, kPacketHeaderSize);
    const uint16_t bodySize = uint16_t(wire[0] | wire[1] << 8);
    uint16_t protocolId = uint16_t(wire[2] | wire[3] << 8);
    // The wire bytes 05 F1 give the escape value, and the id then comes from bytes 6 and 7, which
    // are still copied to the market word below.
    if (protocolId == kEscapedProtocolId) protocolId = uint16_t(wire[6] | wire[7] << 8);
    std::memcpy(header + kHdrDataSize, &bodySize, 2);
    // Stored high byte first, unlike the size: the wire bytes 34 12 become 12 34 in the header.
    header[kHdrProtocolID] = uint8_t(protocolId >> 8);
    header[kHdrProtocolID + 1] = uint8_t(protocolId);
    header[kHdrMarketWord] = wire[6];
    header[kHdrMarketWord + 1] = wire[7];
    const uint8_t flags = wire[5];
    // Flags of 0xC0, for example, give '1', 'Y' and the return code "00000".
    header[kHdrCompress] = (flags & kFlagCompressed) ? '1' : '0';
    header[kHdrMoreFollows] = (flags & kFlagMoreFollows) ? 'Y' : 'N';
    std::memcpy(header + kHdrReturnCode, (flags & kFlagFailure) ? "00001" : "00000", 5);
}

void TMarketService::HeaderToWire(const uint8_t* header, uint8_t* wire)
{
    uint16_t bodySize;
    std::memcpy(&bodySize, header + kHdrDataSize, 2);
    const uint16_t protocolId = uint16_t(header[kHdrProtocolID] << 8 | header[kHdrProtocolID + 1]);
    wire[0] = uint8_t(bodySize);
    wire[1] = uint8_t(bodySize >> 8);
    wire[2] = uint8_t(protocolId);
    wire[3] = uint8_t(protocolId >> 8);
    wire[4] = 0;
    wire[5] = kSendFlags;
    wire[6] = header[kHdrMarketWord];
    wire[7] = header[kHdrMarketWord + 1];
}

TSocketPacket* TMarketService::ReadPacket(TProxyTCPClient& connection)
{
    uint8_t wire[kWireHeaderSize];
    ReadBytes(connection, wire, sizeof wire);
    NoteReceived();
    uint8_t header[kPacketHeaderSize];
    HeaderFromWire(wire, header);
    uint16_t bodySize;
    std::memcpy(&bodySize, header + kHdrDataSize, 2);
    TSocketPacket* packet = Pool().GetPacketToFill(bodySize, ReadTick());
    std::memcpy(packet->HeaderData(), header, size_t(std::clamp(WireHeaderLength(), 1, kPacketHeaderSize)));
    try {
        ReadBytes(connection, packet->BodyData(), bodySize);
    } catch (...) {
        // The caller has not received the packet yet, so nobody else would give up its reference
        // when the read fails.
        packet->Release();
        throw;
    }
    TracePacketHeader(kTraceMarketRead, Entry(), packet->HeaderData());
    return packet;
}

size_t TMarketService::CompleteWireSize(const uint8_t* data, size_t available) const
{
    if (available < size_t(kWireHeaderSize)) return 0;
    // A body of 20 bytes makes 28 in total: 27 available bytes give 0, 28 or more give 28.
    const size_t total = size_t(kWireHeaderSize) + uint16_t(data[0] | data[1] << 8);
    return available >= total ? total : 0;
}

void TMarketService::WritePacket(TProxyTCPClient& connection, ISocketPacket& packet)
{
    const uint8_t* header = packet.HeaderPtr();
    const int32_t bodySize = packet.BodySize();
    std::vector<uint8_t> bytes(size_t(kWireHeaderSize + bodySize));
    // The length on the wire comes from the header's DataSize, the bytes sent from BodySize(); the
    // two must agree or the receiver loses the packet boundary.
    HeaderToWire(header, bytes.data());
    if (bodySize > 0) std::memcpy(bytes.data() + kWireHeaderSize, packet.BodyPtr(), size_t(bodySize));
    TracePacketHeader(kTraceMarketWrite, Entry(), header);
    connection.WriteAll(bytes.data(), bytes.size());
}

} // namespace tradeshell
