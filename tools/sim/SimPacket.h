// A packet as the simulator handles it: the shell's 32-byte header plus the body, and the conversions
// to and from the two wire framings (trade: the 32-byte header with big-endian DataSize and ProtocolID;
// market: an 8-byte header in little-endian).
#pragma once

#include "tradeshell/packet.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tradeshell::sim {

enum class TFraming { Trade, Market };

inline constexpr size_t kTradeWireHeaderSize = 32;
inline constexpr size_t kMarketWireHeaderSize = 8;
inline constexpr uint16_t kMarketEscapeID = 0xF105;
inline constexpr uint8_t kMarketFlagCompressed = 0x80;
inline constexpr uint8_t kMarketFlagMoreFollows = 0x40;
inline constexpr uint8_t kMarketFlagFailure = 0x20;

const char* FramingName(TFraming framing);
size_t WireHeaderSize(TFraming framing);

struct TSimPacket {
    // The header in the shell's memory form; DataSize is not kept here but taken from Body on encoding.
    std::array<uint8_t, kPacketHeaderSize> Header{};
    std::string Body;
    // On the market wire: the id field carries 0xF105 and the real id travels in the word at offset 6.
    // Always so for the id 0xF105 itself.
    bool MarketEscape = false;

    // Header initial values: ReturnCode "00000", MoreFollows 'N', Compress '0', everything else zero.
    explicit TSimPacket(uint16_t protocolID = 0);

    uint16_t ProtocolID() const;
    void SetProtocolID(uint16_t id);
    std::string ReturnCode() const;
    void SetReturnCode(std::string_view fiveDigits);
    bool Failed() const { return ReturnCode() != "00000"; }
    char MoreFollows() const { return char(Header[kHdrMoreFollows]); }
    void SetMoreFollows(char yn) { Header[kHdrMoreFollows] = uint8_t(yn); }
    uint16_t MarketWord() const;
    void SetMarketWord(uint16_t word);
    // TraderID as text, without its padding.
    std::string TraderID() const;
};

// The body length a wire header announces (header of WireHeaderSize(framing) bytes).
uint16_t WireBodySize(TFraming framing, const uint8_t* wireHeader);

// The packet a wire header describes, with an empty body.
TSimPacket DecodeWireHeader(TFraming framing, const uint8_t* wireHeader);

// Appends header and body in the given framing. Bodies above 65535 bytes are cut: the length field
// cannot describe them.
void AppendFrame(TFraming framing, const TSimPacket& packet, std::string& out);

// The wire header alone, announcing bodySize bytes (which need not follow).
std::string WireHeader(TFraming framing, const TSimPacket& packet, uint16_t bodySize);

// One line for traces: "id=0x1001 size=12 code=00000 more=N ...".
std::string DescribePacket(TFraming framing, const TSimPacket& packet, size_t bodySize);

// Generated body bytes: 'A'..'Z' repeating, counted from offset, so that joined parts stay one run.
std::string PatternBytes(size_t size, size_t offset = 0);

} // namespace tradeshell::sim
