// The command line of tradeshell-probe. Every option is declared once, in the table of
// ProbeOptions.cpp, which both the parser and the usage text are made from.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tradeshell {

// A body on the command line: HEX, @FILE or size=N. The link sends at most 65535 bytes; the probe
// takes larger bodies so that what the link does with them can be seen.
inline constexpr size_t kProbeMaxBody = 16 * 1024 * 1024;

// One step after the link connected, in command-line order.
struct TProbeAction {
    enum class TKind { Send, Request, CloseManually, Connect, Reopen, Pause };
    TKind Kind = TKind::Send;
    uint16_t ProtocolID = 0; // Send, Request
    std::string Body;        // Send, Request: bytes
    int64_t Milliseconds = 0; // Pause
};

// Header fields given to every send and request (unset: the packet's initial value).
struct TProbeHeaderFields {
    std::optional<std::string> TraderID; // at most 16 bytes
    std::optional<char> Compress, MoreFollows, CustomMode;
};

// The packet that the probe's keep-alive provider fills.
struct TProbeKeepAlive {
    uint16_t ProtocolID = 0;
    std::string Body;
};

struct TProbeOptions {
    std::string ProgramDir; // absolute, with a trailing "/"
    std::string Kind;
    int32_t HeaderLength = 32;
    std::map<uint16_t, int32_t> RecordSizes;
    std::vector<uint16_t> Registered;
    std::vector<TProbeAction> Actions;
    TProbeHeaderFields Header;
    std::optional<TProbeKeepAlive> KeepAlive;
    bool AutoReconnect = false;
    std::optional<int64_t> CancelAfterMs;
    double DurationSeconds = 10;
    std::optional<int64_t> Count;
    bool Help = false;
};

// The usage text printed by --help.
const std::string& ProbeUsage();

// Reads argv[1..]; false with the reason in error (one line) for a usage error. --help sets Help
// and skips every other check.
bool ParseProbeOptions(int argc, char** argv, TProbeOptions& options, std::string& error);

// A protocol id in decimal or, with "0x", hexadecimal: 0..65535.
bool ParseProtocolId(const std::string& text, uint16_t& id);

} // namespace tradeshell
