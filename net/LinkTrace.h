// The packet traces of a server link, written to the debug sink. While the sink is off nothing is
// formatted: every trace checks DebugSinkEnabled() first, inline, since readers trace per packet.
#pragma once

#include "startup/DebugSink.h"

#include <tradeshell/packet.h>
#include <tradeshell/records.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace tradeshell {

// Tags of the header traces.
inline constexpr std::string_view kTraceTradeRead = "[Trade  Read]";
inline constexpr std::string_view kTraceTradeWrite = "[Trade Write]";
inline constexpr std::string_view kTraceMarketRead = "[Market  Read]";
inline constexpr std::string_view kTraceMarketWrite = "[Market Write]";

// Packets are traced when the entry's Debug is on and the id, in upper-case hexadecimal without
// leading zeros, occurs in "," + DebugFilter + ",".
bool PacketTraced(const TServerItem& entry, uint16_t protocolId);

// The id as the filter spells it: upper-case hexadecimal without leading zeros ("0" for 0).
std::string ProtocolIdFilterText(uint16_t protocolId);

// tag + "%s.SendPacket:[DataSize:%d ProtocolID:%x SignState:%x Compress:%s CustomMode:%s
// TraderID:%s]" from the 32 header bytes (DataSize in the machine's order), when PacketTraced.
void WritePacketHeaderTrace(std::string_view tag, const TServerItem& entry, const uint8_t* header);
inline void TracePacketHeader(std::string_view tag, const TServerItem& entry, const uint8_t* header)
{
    if (DebugSinkEnabled() && header) WritePacketHeaderTrace(tag, entry, header);
}

// The text of a header trace, whatever the sink and the filter say (for the trace above and tests).
std::string PacketHeaderTraceText(std::string_view tag, const TServerItem& entry, const uint8_t* header);

// "ProtocolID:%x" with a hex dump of the body, when PacketTraced.
void WritePacketBodyTrace(const TServerItem& entry, ISocketPacket& packet);
inline void TracePacketBody(const TServerItem& entry, ISocketPacket& packet)
{
    if (DebugSinkEnabled()) WritePacketBodyTrace(entry, packet);
}

// A link's own trace line, written whatever Debug says.
void TraceLinkText(std::string_view text);

} // namespace tradeshell
