// The scenario a simulator follows: what it does when a client connects and when a packet arrives.
// A scenario is a small line-based text (see docs/SIMULATOR.md); without one, every packet is echoed.
#pragma once

#include "SimPacket.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tradeshell::sim {

// A scenario that cannot be read or understood; the text names the file and line.
class TScenarioError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The answer packet(s) of a `reply` or `send`.
struct TReplyTemplate {
    std::optional<uint16_t> ProtocolID; // empty: the request's id
    std::string Body;                   // wire bytes of the whole answer body
    uint32_t Parts = 1;                 // the body is split over this many packets
    std::string ReturnCode = "00000";
    char MoreFollows = 0; // 0: 'Y' on every part but the last; otherwise this on every part
    uint8_t SignState = 0;
    char Compress = '0';
    char CustomMode = 0;
    uint16_t MarketWord = 0;
    std::string TraderID; // wire bytes, at most 16
    bool MarketEscape = false;
};

// Packets pushed at a steady rate, each body stamped with its send time.
struct TStreamSettings {
    uint16_t ProtocolID = 0;
    double Rate = 0;        // packets per second; 0 = as fast as the client reads
    uint32_t BodySize = 64;
    uint64_t Count = 0;     // 0 = until the connection ends
};

enum class THostileMode { RandomBytes, ShortBody, EndlessParts };

struct THostileSettings {
    THostileMode Mode = THostileMode::RandomBytes;
    std::optional<uint16_t> ProtocolID; // empty: the request's id, or 0 on connect
    uint64_t Bytes = 0;                 // random: stop and close after this many (0 = endless)
    uint64_t Seed = 1;
    uint32_t Length = 65535;            // short-body: the length the header announces
    uint32_t BodySize = 0;              // short-body: bytes actually sent; endless-parts: per part
    bool Stall = false;                 // short-body: keep the connection open instead of closing
    double Rate = 0;                    // endless-parts: parts per second, 0 = unpaced
};

enum class TAnswerKind { None, Echo, Reply };
enum class TCloseManner { None, Close, Reset };

struct TSimAction {
    uint32_t DelayMs = 0;
    TAnswerKind Answer = TAnswerKind::None;
    TReplyTemplate Reply;
    TCloseManner Close = TCloseManner::None; // after the answer, or at once when there is none
    int64_t CloseAfterBytes = -1;            // >= 0: send only this many bytes of the answer, then close
    bool CloseMidBody = false;               // send the answer up to the middle of its last body, then close
    std::optional<TStreamSettings> Stream;
    std::optional<THostileSettings> Hostile;
};

enum class TTrigger { Connect, Packet };

struct TSimRule {
    int Line = 0;
    std::optional<TFraming> Only; // the kind of listener the rule is limited to
    TTrigger Trigger = TTrigger::Packet;
    uint16_t ProtocolID = 0;
    TSimAction Action;

    bool AppliesTo(TFraming framing) const { return !Only || *Only == framing; }
};

class TScenario {
public:
    // No scenario file: every packet comes back as it was sent.
    static TScenario EchoEverything();
    // Throws TScenarioError.
    static TScenario Load(const std::string& path);
    static TScenario Parse(std::string_view utf8Text, std::string_view fileName);

    const std::vector<TSimRule>& Rules() const { return m_rules; }
    // Whether a packet that no rule matches is echoed on this kind of listener.
    bool EchoesUnmatched(TFraming framing) const
    {
        return framing == TFraming::Trade ? m_echoTrade : m_echoMarket;
    }

private:
    std::vector<TSimRule> m_rules;
    bool m_echoTrade = false;
    bool m_echoMarket = false;
};

// Largest answer one rule may build, so that a scenario cannot exhaust memory.
inline constexpr uint64_t kMaxAnswerBytes = 16ull << 20;

} // namespace tradeshell::sim
