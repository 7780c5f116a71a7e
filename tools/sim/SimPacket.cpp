/*
 * Converts packets between one header layout in memory and the two wire layouts, and renders them
 * for traces. The accessors work directly on the header bytes, with the id in big-endian and the
 * market word in little-endian. Decoding yields a packet without its body, which the caller adds
 * using the length from WireBodySize; encoding writes the length afresh from a given size. The
 * market header carries fewer fields, so a trip through it loses the others.
 */
#include "SimPacket.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace tradeshell::sim {

const char* FramingName(TFraming framing) { return framing == TFraming::Trade ? "trade" : "market"; }

size_t WireHeaderSize(TFraming framing)
{
    return framing == TFraming::Trade ? kTradeWireHeaderSize : kMarketWireHeaderSize;
}

TSimPacket::TSimPacket(uint16_t protocolID)
{
    SetProtocolID(protocolID);
    SetReturnCode("00000");
    Header[kHdrMoreFollows] = 'N';
    Header[kHdrCompress] = '0';
}

uint16_t TSimPacket::ProtocolID() const
{
    return uint16_t(Header[kHdrProtocolID] << 8 | Header[kHdrProtocolID + 1]);
}

void TSimPacket::SetProtocolID(uint16_t id)
{
    Header[kHdrProtocolID] = uint8_t(id >> 8);
    Header[kHdrProtocolID + 1] = uint8_t(id & 0xFF);
}

std::string TSimPacket::ReturnCode() const
{
    return std::string(reinterpret_cast<const char*>(Header.data() + kHdrReturnCode), 5);
}

// Short text is filled up with '0' on the right and long text is cut: "12" is stored as "12000".
void TSimPacket::SetReturnCode(std::string_view fiveDigits)
{
    for (size_t i = 0; i < 5; ++i) Header[kHdrReturnCode + i] = i < fiveDigits.size() ? uint8_t(fiveDigits[i]) : '0';
}

uint16_t TSimPacket::MarketWord() const
{
    return uint16_t(Header[kHdrMarketWord] | Header[kHdrMarketWord + 1] << 8);
}

// The low byte comes first, unlike in SetProtocolID: 0x1234 is stored as 34 12 here, but as 12 34
// there.
void TSimPacket::SetMarketWord(uint16_t word)
{
    Header[kHdrMarketWord] = uint8_t(word & 0xFF);
    Header[kHdrMarketWord + 1] = uint8_t(word >> 8);
}

// Only trailing zero bytes and spaces are dropped; those inside the text stay, and a field of
// nothing but padding gives an empty string.
std::string TSimPacket::TraderID() const
{
    std::string id(reinterpret_cast<const char*>(Header.data() + kHdrTraderID), 16);
    while (!id.empty() && (id.back() == '\0' || id.back() == ' ')) id.pop_back();
    return id;
}

// The same two bytes mean different lengths: 01 02 is 258 in trade framing and 513 in market
// framing.
uint16_t WireBodySize(TFraming framing, const uint8_t* wireHeader)
{
    if (framing == TFraming::Trade) return uint16_t(wireHeader[0] << 8 | wireHeader[1]);
    return uint16_t(wireHeader[0] | wireHeader[1] << 8);
}

TSimPacket DecodeWireHeader(TFraming framing, const uint8_t* wireHeader)
{
    TSimPacket packet;
    if (framing == TFraming::Trade) {
        // The two size bytes are copied along, but WireHeader overwrites them when the packet is
        // sent again.
        std::memcpy(packet.Header.data(), wireHeader, kTradeWireHeaderSize);
        return packet;
    }
    // Market: everything the 8 bytes do not carry stays zero.
    packet.Header.fill(0);
    uint16_t id = uint16_t(wireHeader[2] | wireHeader[3] << 8);
    uint16_t word = uint16_t(wireHeader[6] | wireHeader[7] << 8);
    // An escaped packet has its real id in the word field. The word is also kept as the market
    // word, so both accessors then return the same value.
    if (id == kMarketEscapeID) {
        id = word;
        packet.MarketEscape = true;
    }
    const uint8_t flags = wireHeader[5];
    packet.SetProtocolID(id);
    packet.SetMarketWord(word);
    packet.Header[kHdrCompress] = (flags & kMarketFlagCompressed) ? '1' : '0';
    packet.Header[kHdrMoreFollows] = (flags & kMarketFlagMoreFollows) ? 'Y' : 'N';
    // One bit is all the market header has for the result, so a failure always decodes to "00001",
    // whatever code the sending side had.
    packet.SetReturnCode((flags & kMarketFlagFailure) ? "00001" : "00000");
    return packet;
}

std::string WireHeader(TFraming framing, const TSimPacket& packet, uint16_t bodySize)
{
    if (framing == TFraming::Trade) {
        std::string header(reinterpret_cast<const char*>(packet.Header.data()), kTradeWireHeaderSize);
        header[0] = char(bodySize >> 8);
        header[1] = char(bodySize & 0xFF);
        return header;
    }
    // The id 0xF105 itself can only travel escaped: sent plainly it would read as the escape.
    const bool escape = packet.MarketEscape || packet.ProtocolID() == kMarketEscapeID;
    uint16_t id = escape ? kMarketEscapeID : packet.ProtocolID();
    // With the escape the id takes the place of the market word, which is then not sent: id 0x1001
    // travels as 0xF105 in the id field and 0x1001 in the word.
    uint16_t word = escape ? packet.ProtocolID() : packet.MarketWord();
    uint8_t flags = 0;
    if (packet.Header[kHdrCompress] == '1') flags |= kMarketFlagCompressed;
    if (packet.MoreFollows() == 'Y') flags |= kMarketFlagMoreFollows;
    if (packet.Failed()) flags |= kMarketFlagFailure;
    const char header[kMarketWireHeaderSize] = {char(bodySize & 0xFF), char(bodySize >> 8), char(id & 0xFF),
                                                char(id >> 8),         0,                   char(flags),
                                                char(word & 0xFF),     char(word >> 8)};
    return std::string(header, sizeof header);
}

void AppendFrame(TFraming framing, const TSimPacket& packet, std::string& out)
{
    // The limit must come before the narrowing to 16 bits: 70000 would wrap to 4464 and the
    // receiver would lose the frame boundary.
    const size_t bodySize = std::min<size_t>(packet.Body.size(), kPacketMaxBody);
    out += WireHeader(framing, packet, uint16_t(bodySize));
    out.append(packet.Body, 0, bodySize);
}

// The size is passed separately because it may differ from the packet's body, as when a header
// announces more than is sent.
std::string DescribePacket(TFraming framing, const TSimPacket& packet, size_t bodySize)
{
    char text[160];
    if (framing == TFraming::Trade) {
        // Values below 0x20 are shown as '-'; a zero byte printed as it is would end the returned
        // text early.
        const char custom = char(packet.Header[kHdrCustomMode]);
        std::snprintf(text, sizeof text, "id=0x%04X size=%zu code=%s more=%c sign=%02X compress=%c custom=%c trader=%s",
                      packet.ProtocolID(), bodySize, packet.ReturnCode().c_str(), packet.MoreFollows(),
                      packet.Header[kHdrSignState], char(packet.Header[kHdrCompress]), custom >= 0x20 ? custom : '-',
                      packet.TraderID().c_str());
    } else {
        std::snprintf(text, sizeof text, "id=0x%04X size=%zu failed=%c more=%c compress=%c word=0x%04X%s",
                      packet.ProtocolID(), bodySize, packet.Failed() ? 'Y' : 'N', packet.MoreFollows(),
                      char(packet.Header[kHdrCompress]), packet.MarketWord(), packet.MarketEscape ? " escape" : "");
    }
    return text;
}

// Offset 25 and size 3 give "ZAB".
std::string PatternBytes(size_t size, size_t offset)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = char('A' + (offset + i) % 26);
    return bytes;
}

} // namespace tradeshell::sim
