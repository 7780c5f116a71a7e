/*
 * Parses the command line from a table: an entry of kOptions holds an option's name, value label,
 * help and the function that stores it, and the usage text is built from the same table.
 * ParseProbeOptions looks for help first, then walks the arguments, finds each option's value and
 * calls its function, putting the option's name before any reason for failure. Actions go into one
 * list in the order given, which is the order they run in. The folder and the kind are checked
 * last.
 */
#include "ProbeOptions.h"

#include "ProbeBody.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace tradeshell {

namespace {

// The whole text must be a number from low to high; value is left alone on failure.
bool ParseInteger(const std::string& text, int64_t low, int64_t high, int64_t& value)
{
    // strtoll itself would accept a sign or a leading space, so these are turned away first.
    if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ') return false;
    // Only 0x switches the base, so "010" is ten and "0x1001" is 4097. A bare "0x" is too short
    // for it, is read as decimal and fails at the x.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* digits = text.c_str() + (hex ? 2 : 0);
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old error would
    // otherwise refuse a good number.
    errno = 0;
    const long long parsed = std::strtoll(digits, &end, hex ? 16 : 10);
    // The errno test matters even with the range test: an overflow returns the largest value,
    // which would pass where high is INT64_MAX, as for --count.
    if (errno != 0 || end == digits || *end != '\0' || parsed < low || parsed > high) return false;
    value = parsed;
    return true;
}

// "ID:REST", split at the first ":".
bool SplitPair(const std::string& text, std::string& id, std::string& rest)
{
    // Later colons stay in the rest: "5:@a:b" gives the id "5" and the file "a:b". "5:" gives an
    // empty rest, which is an empty body.
    const size_t colon = text.find(':');
    if (colon == std::string::npos) return false;
    id = text.substr(0, colon);
    rest = text.substr(colon + 1);
    return true;
}

// Sets the reason and gives false in one expression, so that the table's functions can fail in a
// single return.
bool Fail(std::string& error, const char* why)
{
    error = why;
    return false;
}

const char* const kBadId = "the id is 0..65535 (decimal or 0x hexadecimal)";

// "ID:BODY".
bool ParsePacket(const std::string& value, uint16_t& id, std::string& body, std::string& error)
{
    std::string idText, bodyText;
    if (!SplitPair(value, idText, bodyText)) {
        error = "expected ID:HEX, ID:@FILE or ID:size=N";
        return false;
    }
    // The id is checked before the body, so a bad id is reported without opening the body's file.
    if (!ParseProtocolId(idText, id)) {
        error = kBadId;
        return false;
    }
    return ParseProbeBody(bodyText, body, error);
}

bool ParseMilliseconds(const std::string& value, int64_t& ms, std::string& error)
{
    // The upper bound is one day: 24 * 60 * 60 * 1000.
    if (ParseInteger(value, 0, 86'400'000, ms)) return true;
    error = "a number of milliseconds, 0 or more";
    return false;
}

// A one-byte header field.
bool ParseCharacter(const std::string& value, std::optional<char>& field, std::string& error)
{
    // The size counts bytes, so a character that takes several bytes in UTF-8 is refused; the
    // header field holds one.
    if (value.size() != 1) {
        error = "one character";
        return false;
    }
    field = value[0];
    return true;
}

// Kinds that take no value pass both tests and are stored with their kind alone. The action joins
// the list only after its value has parsed, so a failed option adds nothing.
bool AddAction(TProbeOptions& options, TProbeAction::TKind kind, const std::string& value, std::string& error)
{
    TProbeAction action;
    action.Kind = kind;
    if (kind == TProbeAction::TKind::Send || kind == TProbeAction::TKind::Request) {
        if (!ParsePacket(value, action.ProtocolID, action.Body, error)) return false;
    } else if (kind == TProbeAction::TKind::Pause) {
        if (!ParseMilliseconds(value, action.Milliseconds, error)) return false;
    }
    options.Actions.push_back(std::move(action));
    return true;
}

using TApply = bool (*)(TProbeOptions&, const std::string& value, std::string& error);

// Value is both the label in the usage text and the sign that a value is required.
// ParseProbeOptions checks this before calling Apply, so a switch's function may ignore its value
// argument. Apply is a plain function pointer, so the table's lambdas cannot capture anything.
struct TOptionEntry {
    const char* Name;
    const char* Value; // nullptr: a switch without a value
    const char* Help;
    TApply Apply;
};

// Every option of the probe.
const TOptionEntry kOptions[] = {
    {"--header-length", "N", "wire header length the link reads, 1..32 (default 32)",
     [](TProbeOptions& o, const std::string& v, std::string& e) {
         int64_t length = 0;
         if (!ParseInteger(v, 1, 32, length)) return Fail(e, "the header length is 1 to 32");
         o.HeaderLength = int32_t(length);
         return true;
     }},
    {"--record-size", "ID:N", "record size of split answers of ID (repeatable; other ids: none known)",
     [](TProbeOptions& o, const std::string& v, std::string& e) {
         std::string idText, sizeText;
         uint16_t id = 0;
         int64_t size = 0;
         if (!SplitPair(v, idText, sizeText)) return Fail(e, "expected ID:SIZE");
         if (!ParseProtocolId(idText, id)) return Fail(e, kBadId);
         if (!ParseInteger(sizeText, 0, 65535, size)) return Fail(e, "the record size is 0 to 65535");
         // A repeated ID replaces its earlier size, while other ids add up.
         o.RecordSizes[id] = int32_t(size);
         return true;
     }},
    {"--register", "ID", "print the packets of ID that arrive (repeatable)",
     [](TProbeOptions& o, const std::string& v, std::string& e) {
         uint16_t id = 0;
         if (!ParseProtocolId(v, id)) return Fail(e, kBadId);
         // Repeats are kept as given; the list may hold an ID twice.
         o.Registered.push_back(id);
         return true;
     }},
    {"--send", "ID:BODY", "send a packet of ID (Send); an action",
     [](TProbeOptions& o, const std::string& v, std::string& e) {
         return AddAction(o, TProbeAction::TKind::Send, v, e);
     }},
    {"--request", "ID:BODY", "send it and wait for the answer of ID (SendAndWait); an action",
     [](TProbeOptions& o, const std::string& v, std::string& e) {
         return AddAction(o, TProbeAction::TKind::Request, v, e);
     }},
    {"--pause", "MS", "wait this long, showing what arrives; an action",
     [](TProbeOptions& o, const std::string& v, std::string& e) {
         return AddAction(o, TProbeAction::TKind::Pause, v, e);
     }},
    {"--close-manually", nullptr, "close the link by hand (CloseManually); an action",
     [](TProbeOptions& o, const std::string& v, std::string& e) {
         return AddAction(o, TProbeAction::TKind::CloseManually, v, e);
     }},
    {"--connect", nullptr, "ask the link to connect (Connect) and wait for the race; an action",
     [](TProbeOptions& o, const std::string& v, std::string& e) {
         return AddAction(o, TProbeAction::TKind::Connect, v, e);
     }},
    {"--reopen", nullptr, "clear the manual close (SetManualDisconnect(false)), then as --connect",
     [](TProbeOptions& o, const std::string& v, std::string& e) {
         return AddAction(o, TProbeAction::TKind::Reopen, v, e);
     }},
    {"--cancel-after", "MS", "cancel each request's wait (CancelWait) this long after it was sent",
     [](TProbeOptions& o, const std::string& v, std::string& e) {
         int64_t ms = 0;
         if (!ParseMilliseconds(v, ms, e)) return false;
         // One setting for every request, wherever it stands among the actions; the last one given
         // counts.
         o.CancelAfterMs = ms;
         return true;
     }},
    {"--trader-id", "TEXT", "TraderID of every send and request (at most 16 bytes)",
     [](TProbeOptions& o, const std::string& v, std::string& e) {
         if (v.size() > 16) return Fail(e, "the TraderID holds at most 16 bytes");
         // An empty text still counts as given: FillHeader then zeroes the field instead of
         // leaving it.
         o.Header.TraderID = v;
         return true;
     }},
    {"--compress", "C", "Compress of every send and request (one character, '0' or '1')",
     [](TProbeOptions& o, const std::string& v, std::string& e) { return ParseCharacter(v, o.Header.Compress, e); }},
    {"--more-follows", "C", "MoreFollows of every send and request (one character, 'N' or 'Y')",
     [](TProbeOptions& o, const std::string& v, std::string& e) {
         return ParseCharacter(v, o.Header.MoreFollows, e);
     }},
    {"--custom-mode", "C", "CustomMode of every send and request (one character)",
     [](TProbeOptions& o, const std::string& v, std::string& e) {
         return ParseCharacter(v, o.Header.CustomMode, e);
     }},
    {"--keep-alive", "ID:BODY", "switch keep-alive on (SetKeepAlive) with this keep-alive packet",
     [](TProbeOptions& o, const std::string& v, std::string& e) {
         // Parsed into a local first, so a bad value leaves options without a half-filled
         // keep-alive packet.
         TProbeKeepAlive packet;
         if (!ParsePacket(v, packet.ProtocolID, packet.Body, e)) return false;
         o.KeepAlive = std::move(packet);
         return true;
     }},
    {"--auto-reconnect", nullptr, "switch automatic reconnection on (SetAutoReconnect(true))",
     [](TProbeOptions& o, const std::string&, std::string&) {
         o.AutoReconnect = true;
         return true;
     }},
    {"--duration", "SECONDS", "end this long after the first connect race (default 10; 0 ends after the actions)",
     [](TProbeOptions& o, const std::string& v, std::string& e) {
         char* end = nullptr;
         errno = 0;
         const double seconds = std::strtod(v.c_str(), &end);
         // strtod accepts "inf" and "nan" without an error, and "nan" would pass both comparisons,
         // hence isfinite. The empty text needs its own test because *end is '\0' there as well.
         // Fractions such as 2.5 are fine.
         if (v.empty() || errno != 0 || *end != '\0' || !std::isfinite(seconds) || seconds < 0 || seconds > 1e7)
             return e = "the duration is a number of seconds, 0 or more", false;
         o.DurationSeconds = seconds;
         return true;
     }},
    {"--count", "N", "end once N packets of registered ids have arrived",
     [](TProbeOptions& o, const std::string& v, std::string& e) {
         int64_t count = 0;
         // The comma expression stores the reason in e and then returns false.
         if (!ParseInteger(v, 1, INT64_MAX, count)) return e = "the count is a whole number, 1 or more", false;
         o.Count = count;
         return true;
     }},
};

// Names must match exactly, including case; shortened names are not recognised.
const TOptionEntry* FindOption(const std::string& name)
{
    for (const TOptionEntry& option : kOptions)
        if (name == option.Name) return &option;
    return nullptr;
}

// The next argument is never taken as a value when it is an option itself.
bool LooksLikeOption(const char* argument)
{
    // A value with a single dash, such as -5, is still taken, so that the option's own parser can
    // refuse it with a fitting reason.
    const std::string text = argument;
    return text.starts_with("--") || text == "-h";
}

// "  --name VALUE" in a column of its own, then the help.
std::string UsageLine(const std::string& left, const char* help)
{
    constexpr size_t kColumn = 27;
    // "  --count N" has 11 characters and gets 16 spaces. A left part of 27 or more still gets
    // one, so the help never runs into it.
    return left + std::string(left.size() < kColumn ? kColumn - left.size() : 1, ' ') + help + "\n";
}

std::string MakeUsage()
{
    std::string usage =
        "usage: tradeshell-probe PROGRAM_DIR KIND [options]\n"
        "  Opens the link of that Kind from PROGRAM_DIR's Network.xml, Config.ini, Custom.ini and\n"
        "  Proxy.ini as the shell does, and prints one JSON object per line for what happens on it.\n"
        "options:\n";
    for (const TOptionEntry& option : kOptions)
        usage += UsageLine(std::string("  ") + option.Name + (option.Value ? std::string(" ") + option.Value : ""),
                           option.Help);
    // Added by hand, because --help is handled before the table is searched and has no entry
    // there.
    usage += UsageLine("  --help", "this text");
    usage += "  ID is decimal or hexadecimal with 0x (0x1001). BODY is HEX (an even number of hex\n"
             "  digits, or nothing for an empty body), @FILE (the file's bytes) or size=N (N bytes\n"
             "  'A' to 'Z'). Actions run in order once the first connect race has ended. An option's\n"
             "  value may also follow a \"=\" (--count=5); a value that starts with -- must.\n"
             "exit status: 0 the link connected, 1 it did not, 2 usage or configuration error\n";
    return usage;
}

} // namespace

const std::string& ProbeUsage()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::string usage = MakeUsage();
    return usage;
}

bool ParseProtocolId(const std::string& text, uint16_t& id)
{
    int64_t value = 0;
    if (!ParseInteger(text, 0, 0xFFFF, value)) return false;
    // The range test above keeps this cast from losing bits.
    id = uint16_t(value);
    return true;
}

bool ParseProbeOptions(int argc, char** argv, TProbeOptions& options, std::string& error)
{
    // A pass of its own, so help wins even when other arguments are wrong. ProgramDir and Kind are
    // not filled in then, so the caller must look at Help first.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            options.Help = true;
            return true;
        }
    }
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // A lone "-" and an empty argument count as positional; "-x" goes on to the option search
        // and fails there.
        if (arg.size() < 2 || arg[0] != '-') {
            positional.push_back(arg);
            continue;
        }
        std::optional<std::string> value;
        // Cut at the first "=" only: "--send=5:size=3" gives the value "5:size=3". "--trader-id="
        // gives an empty value, which is not the same as none.
        if (const size_t equals = arg.find('='); equals != std::string::npos) {
            value = arg.substr(equals + 1);
            arg.resize(equals);
        }
        const TOptionEntry* option = FindOption(arg);
        if (!option) {
            error = "unknown option " + arg;
            return false;
        }
        // Without this, "--connect=1" would be accepted and its value silently dropped.
        if (!option->Value && value) {
            error = arg + " takes no value";
            return false;
        }
        if (option->Value && !value) {
            if (i + 1 >= argc || LooksLikeOption(argv[i + 1])) {
                error = arg + " needs a value (" + option->Value + ")";
                return false;
            }
            // Steps past the value, so that the loop does not read it again as a positional
            // argument.
            value = argv[++i];
        }
        std::string why;
        if (!option->Apply(options, value.value_or(""), why)) {
            // A long body is not repeated whole.
            std::string shown = value.value_or("");
            if (shown.size() > 40) shown = shown.substr(0, 40) + "...";
            error = arg + " " + shown + ": " + why;
            return false;
        }
    }

    // Counted only after the loop, since the folder and the kind may stand anywhere between the
    // options.
    if (positional.size() < 2) {
        error = positional.empty() ? "PROGRAM_DIR and KIND are needed" : "KIND is needed";
        return false;
    }
    if (positional.size() > 2) {
        error = "unexpected argument " + positional[2];
        return false;
    }
    std::error_code ec;
    // With ec given, a path that cannot be examined returns false instead of throwing, and is
    // reported like a missing folder.
    if (!std::filesystem::is_directory(positional[0], ec)) {
        error = "no such folder: " + positional[0];
        return false;
    }
    // Made absolute, so it does not depend on the working directory later, and freed of "." and
    // ".." parts: "../app" seen from /home/x becomes /home/app/. The closing slash lets file names
    // be appended directly.
    std::string dir = std::filesystem::absolute(positional[0], ec).lexically_normal().string();
    if (dir.empty() || dir.back() != '/') dir += '/';
    options.ProgramDir = dir;
    options.Kind = positional[1];
    // An empty argument was counted as positional, so the count alone does not prove that a kind
    // was given.
    if (options.Kind.empty()) {
        error = "KIND is empty";
        return false;
    }
    return true;
}

} // namespace tradeshell
