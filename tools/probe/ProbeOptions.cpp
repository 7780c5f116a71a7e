#include "ProbeOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace tradeshell {

const char* const kProbeUsage =
    "usage: tradeshell-probe PROGRAM_DIR KIND [options]\n"
    "  Opens the link of that Kind from PROGRAM_DIR's Network.xml, Config.ini, Custom.ini and\n"
    "  Proxy.ini as the shell does, and prints one JSON object per line for what happens on it.\n"
    "options:\n"
    "  --header-length N    wire header length the link reads, 1..32 (default 32)\n"
    "  --record-size ID:N   record size of split answers of ID (repeatable; other ids: none known)\n"
    "  --register ID        print the packets of ID that arrive (repeatable)\n"
    "  --send ID:HEX        send a packet of ID with the body HEX (repeatable, in order)\n"
    "  --request ID:HEX     send it and wait for the answer of ID (repeatable, in order)\n"
    "  --duration SECONDS   end this long after the link connected (default 10; 0 ends after\n"
    "                       the sends; a request is always waited for to its end)\n"
    "  --count N            end once N packets of registered ids have arrived\n"
    "  --help               this text\n"
    "  ID is decimal or hexadecimal with 0x (0x1001); HEX is an even number of hex digits, or\n"
    "  nothing for an empty body. An option's value may also follow a \"=\" (--count=5).\n"
    "exit status: 0 the link connected, 1 it did not, 2 usage or configuration error\n";

namespace {

bool ParseInteger(const std::string& text, int64_t low, int64_t high, int64_t& value)
{
    if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ') return false;
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* digits = text.c_str() + (hex ? 2 : 0);
    char* end = nullptr;
    errno = 0;
    const long long parsed = std::strtoll(digits, &end, hex ? 16 : 10);
    if (errno != 0 || end == digits || *end != '\0' || parsed < low || parsed > high) return false;
    value = parsed;
    return true;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool ParseHex(const std::string& text, std::string& bytes)
{
    if (text.size() % 2 != 0) return false;
    bytes.clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        const int high = HexDigit(text[i]), low = HexDigit(text[i + 1]);
        if (high < 0 || low < 0) return false;
        bytes.push_back(char(high << 4 | low));
    }
    return true;
}

// "ID:REST", split at the first ":".
bool SplitPair(const std::string& text, std::string& id, std::string& rest)
{
    const size_t colon = text.find(':');
    if (colon == std::string::npos) return false;
    id = text.substr(0, colon);
    rest = text.substr(colon + 1);
    return true;
}

} // namespace

bool ParseProtocolId(const std::string& text, uint16_t& id)
{
    int64_t value = 0;
    if (!ParseInteger(text, 0, 0xFFFF, value)) return false;
    id = uint16_t(value);
    return true;
}

bool ParseProbeOptions(int argc, char** argv, TProbeOptions& options, std::string& error)
{
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            options.Help = true;
            return true;
        }
    }
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.size() < 2 || arg[0] != '-') {
            positional.push_back(arg);
            continue;
        }
        std::string value;
        bool hasValue = false;
        if (const size_t equals = arg.find('='); equals != std::string::npos) {
            value = arg.substr(equals + 1);
            arg.resize(equals);
            hasValue = true;
        }
        auto takeValue = [&]() -> bool {
            if (hasValue) return true;
            if (i + 1 >= argc) {
                error = arg + " needs a value";
                return false;
            }
            value = argv[++i];
            return true;
        };
        auto invalid = [&](const char* what) {
            error = arg + " " + value + ": " + what;
            return false;
        };

        if (arg == "--header-length") {
            if (!takeValue()) return false;
            int64_t length = 0;
            if (!ParseInteger(value, 1, 32, length)) return invalid("the header length is 1 to 32");
            options.HeaderLength = int32_t(length);
        } else if (arg == "--record-size") {
            if (!takeValue()) return false;
            std::string idText, sizeText;
            uint16_t id = 0;
            int64_t size = 0;
            if (!SplitPair(value, idText, sizeText)) return invalid("expected ID:SIZE");
            if (!ParseProtocolId(idText, id)) return invalid("the id is 0..65535 (decimal or 0x hexadecimal)");
            if (!ParseInteger(sizeText, 0, 65535, size)) return invalid("the record size is 0 to 65535");
            options.RecordSizes[id] = int32_t(size);
        } else if (arg == "--register") {
            if (!takeValue()) return false;
            uint16_t id = 0;
            if (!ParseProtocolId(value, id)) return invalid("the id is 0..65535 (decimal or 0x hexadecimal)");
            options.Registered.push_back(id);
        } else if (arg == "--send" || arg == "--request") {
            if (!takeValue()) return false;
            std::string idText, hex;
            TProbePacket packet;
            packet.Wait = arg == "--request";
            if (!SplitPair(value, idText, hex)) return invalid("expected ID:HEX");
            if (!ParseProtocolId(idText, packet.ProtocolID))
                return invalid("the id is 0..65535 (decimal or 0x hexadecimal)");
            if (!ParseHex(hex, packet.Body)) return invalid("the body is an even number of hexadecimal digits");
            if (packet.Body.size() > 65535) return invalid("a body holds at most 65535 bytes");
            options.Packets.push_back(std::move(packet));
        } else if (arg == "--duration") {
            if (!takeValue()) return false;
            char* end = nullptr;
            errno = 0;
            const double seconds = std::strtod(value.c_str(), &end);
            if (value.empty() || errno != 0 || *end != '\0' || !std::isfinite(seconds) || seconds < 0 ||
                seconds > 1e7)
                return invalid("the duration is a number of seconds, 0 or more");
            options.DurationSeconds = seconds;
        } else if (arg == "--count") {
            if (!takeValue()) return false;
            int64_t count = 0;
            if (!ParseInteger(value, 1, INT64_MAX, count)) return invalid("the count is a whole number, 1 or more");
            options.Count = count;
        } else {
            error = "unknown option " + arg;
            return false;
        }
    }

    if (positional.size() < 2) {
        error = positional.empty() ? "PROGRAM_DIR and KIND are needed" : "KIND is needed";
        return false;
    }
    if (positional.size() > 2) {
        error = "unexpected argument " + positional[2];
        return false;
    }
    std::error_code ec;
    if (!std::filesystem::is_directory(positional[0], ec)) {
        error = "no such folder: " + positional[0];
        return false;
    }
    std::string dir = std::filesystem::absolute(positional[0], ec).lexically_normal().string();
    if (dir.empty() || dir.back() != '/') dir += '/';
    options.ProgramDir = dir;
    options.Kind = positional[1];
    if (options.Kind.empty()) {
        error = "KIND is empty";
        return false;
    }
    return true;
}

} // namespace tradeshell
