/*
 * Formats packet headers and bodies as text for the debug sink. Both packet writers return early
 * when the sink is off or PacketTraced rejects the id, so text is built just for packets that get
 * written. PacketHeaderTraceText does the header formatting and checks nothing itself.
 */
#include "net/LinkTrace.h"

#include "messages/Utilities.h"
#include "startup/DebugSink.h"

#include <cstdio>

namespace tradeshell {

namespace {

// Trims blanks and control characters (NUL padding included) from both ends.
std::string TrimmedField(const uint8_t* bytes, size_t size)
{
    // The bytes are unsigned, so values above 0x7F are kept; a field of blanks alone gives an
    // empty string.
    size_t begin = 0, end = size;
    while (begin < end && bytes[begin] <= ' ') ++begin;
    while (end > begin && bytes[end - 1] <= ' ') --end;
    return std::string(reinterpret_cast<const char*>(bytes + begin), end - begin);
}

} // namespace

std::string ProtocolIdFilterText(uint16_t protocolId)
{
    char text[8];
    std::snprintf(text, sizeof text, "%X", unsigned(protocolId));
    return text;
}

bool PacketTraced(const TServerItem& entry, uint16_t protocolId)
{
    if (!entry.Debug) return false;
    // Id 0x1A becomes "1A" and is found in ",1A,2B,". Without a filter the text is ",,", which
    // contains no id, so nothing is traced.
    std::string filter = ",";
    if (entry.DebugFilter) filter += entry.DebugFilter;
    filter += ",";
    return filter.find(ProtocolIdFilterText(protocolId)) != std::string::npos;
}

std::string PacketHeaderTraceText(std::string_view tag, const TServerItem& entry, const uint8_t* header)
{
    // The two fields differ in byte order: the bytes 10 02 mean 0x0210 (528) as DataSize but
    // 0x1002 as ProtocolID.
    const unsigned dataSize = unsigned(header[kHdrDataSize]) | unsigned(header[kHdrDataSize + 1]) << 8;
    const unsigned protocolId = unsigned(header[kHdrProtocolID]) << 8 | header[kHdrProtocolID + 1];
    const std::string compress = TrimmedField(header + kHdrCompress, 1);
    const std::string customMode = TrimmedField(header + kHdrCustomMode, 1);
    const std::string traderId = TrimmedField(header + kHdrTraderID, 16);
    const char* name = entry.Name ? entry.Name : "";

    char numbers[80];
    std::snprintf(numbers, sizeof numbers, "DataSize:%u ProtocolID:%x SignState:%x", dataSize, protocolId,
                  unsigned(header[kHdrSignState]));
    std::string text(tag);
    text += name;
    // Traces of received packets carry this word too; the tag tells the direction.
    text += ".SendPacket:[";
    text += numbers;
    text += " Compress:" + compress + " CustomMode:" + customMode + " TraderID:" + traderId + "]";
    return text;
}

void WritePacketHeaderTrace(std::string_view tag, const TServerItem& entry, const uint8_t* header)
{
    if (!DebugSinkEnabled() || !header) return;
    const uint16_t protocolId = uint16_t(header[kHdrProtocolID] << 8 | header[kHdrProtocolID + 1]);
    if (!PacketTraced(entry, protocolId)) return;
    DebugTrace(PacketHeaderTraceText(tag, entry, header));
}

void WritePacketBodyTrace(const TServerItem& entry, ISocketPacket& packet)
{
    if (!DebugSinkEnabled()) return;
    const uint16_t protocolId = packet.GetProtocolID();
    if (!PacketTraced(entry, protocolId)) return;
    char title[32];
    std::snprintf(title, sizeof title, "ProtocolID:%x", unsigned(protocolId));
    DebugDump(title, packet.BodyPtr(), size_t(packet.BodySize()));
}

void TraceLinkText(std::string_view text)
{
    if (!DebugSinkEnabled()) return;
    DebugTrace(text);
}

} // namespace tradeshell
