// The command line of tradeshell-probe.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tradeshell {

// One packet to send, in command-line order.
struct TProbePacket {
    uint16_t ProtocolID = 0;
    std::string Body;  // bytes
    bool Wait = false; // --request: SendAndWait; --send: Send
};

struct TProbeOptions {
    std::string ProgramDir; // absolute, with a trailing "/"
    std::string Kind;
    int32_t HeaderLength = 32;
    std::map<uint16_t, int32_t> RecordSizes;
    std::vector<uint16_t> Registered;
    std::vector<TProbePacket> Packets;
    double DurationSeconds = 10;
    std::optional<int64_t> Count;
    bool Help = false;
};

// The usage text printed by --help and after a usage error.
extern const char* const kProbeUsage;

// Reads argv[1..]; false with the reason in error for a usage error. --help sets Help and skips
// every other check.
bool ParseProbeOptions(int argc, char** argv, TProbeOptions& options, std::string& error);

// A protocol id in decimal or, with "0x", hexadecimal: 0..65535.
bool ParseProtocolId(const std::string& text, uint16_t& id);

} // namespace tradeshell
