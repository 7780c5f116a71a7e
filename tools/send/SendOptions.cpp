/*
 * Turns the command line into TSendOptions in two stages. A loop over argv first sorts the words
 * into options, positional arguments and the program after "--"; then the combination is checked
 * against the mode, and the handle and the text are taken from the positional arguments. The
 * option table drives both the loop and the usage text. A failure returns false with its reason in
 * error, and the options read up to then stay set, so the caller must not use them.
 */
#include "SendOptions.h"

#include "text/Encoding.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <limits>

namespace tradeshell {

namespace {

using TApply = bool (*)(TSendOptions&, const std::string& value, std::string& error);

// Value has two uses: when it is not null the parser demands a value, and the usage text shows it
// as the placeholder. Apply stores the value, or returns false with a reason to which the parser
// adds the option's name.
struct TOptionEntry {
    const char* Name;
    const char* Value; // nullptr: a switch without a value
    const char* Help;
    TApply Apply;
};

// Returns false so that a check can set its reason and leave in one statement.
bool Fail(std::string& error, const char* why)
{
    error = why;
    return false;
}

// Every option of the program.
const TOptionEntry kOptions[] = {
    {"--peer", nullptr, "first announce itself to HANDLE as its peer (MainWndHandle), then send TEXT",
     [](TSendOptions& o, const std::string&, std::string&) { return o.Peer = true; }},
    {"--stay", nullptr, "keep the endpoint open and print every text received until SIGINT/SIGTERM",
     [](TSendOptions& o, const std::string&, std::string&) { return o.Stay = true; }},
    {"--host", nullptr, "play a host program: a window of its own, its endpoint, the PROGRAM after --",
     [](TSendOptions& o, const std::string&, std::string&) {
         o.Mode = TSendOptions::TMode::Host;
         return true;
     }},
    {"--list", nullptr, "print the endpoints of this user's running shells: handle, display, process id",
     [](TSendOptions& o, const std::string&, std::string&) {
         o.Mode = TSendOptions::TMode::List;
         return true;
     }},
    {"--display", "NAME", "the X display that names endpoints and holds the own window (default $DISPLAY)",
     [](TSendOptions& o, const std::string& v, std::string&) {
         o.Display = v;
         return true;
     }},
    {"--timeout", "MS", "the deadline of each send in milliseconds (default 5000)",
     [](TSendOptions& o, const std::string& v, std::string& e) {
         char* end = nullptr;
         errno = 0;
         const long ms = std::strtol(v.c_str(), &end, 10);
         // strtol alone would skip leading spaces and take a sign, so the first character has to
         // be a digit. *end catches what follows the number and errno an overflow: "250" is
         // stored, "250ms" stops at the m and is refused.
         if (v.empty() || v[0] < '0' || v[0] > '9' || errno != 0 || *end != '\0' || ms < 1 || ms > 3'600'000)
             return Fail(e, "the timeout is a number of milliseconds, 1 to 3600000");
         o.TimeoutMs = int(ms);
         return true;
     }},
    {"--help", nullptr, "print this text",
     [](TSendOptions& o, const std::string&, std::string&) { return o.Help = true; }},
};

// Names match only in full, so "--time" does not find "--timeout".
const TOptionEntry* FindOption(const std::string& name)
{
    for (const TOptionEntry& entry : kOptions)
        if (name == entry.Name) return &entry;
    return nullptr;
}

std::string BuildUsage()
{
    std::string text =
        "usage: tradeshell-send [options] HANDLE TEXT     send TEXT to the shell window HANDLE\n"
        "       tradeshell-send --peer [options] HANDLE [TEXT]\n"
        "       tradeshell-send --stay [options] [HANDLE [TEXT]]\n"
        "       tradeshell-send --host [--display NAME] [-- PROGRAM ARGS...]\n"
        "       tradeshell-send --list\n"
        "\n"
        "Speaks the shell's local command channel. HANDLE is a window handle in decimal or 0x hexadecimal;\n"
        "TEXT is UTF-8 and travels as GBK. The program first opens an endpoint of its own and prints its\n"
        "handle (\"handle N\"): a fresh X11 window id (an unmapped input-only window) when an X server answers\n"
        "on the display, otherwise 1073741824 plus the process id, a number no X window id can take and\n"
        "unique for this process on this display. Texts received are printed one per line as\n"
        "\"HH:MM:SS.mmm from SENDER: TEXT\", control characters as \\xNN.\n"
        "\n"
        "Exit status: 0 every send answered, 1 a send or the channel failed, 2 usage error.\n"
        "--host ends with the status of PROGRAM (128 + signal when a signal ended it).\n"
        "\n"
        "Options:\n";
    for (const TOptionEntry& entry : kOptions) {
        std::string left = std::string("  ") + entry.Name + (entry.Value ? std::string(" ") + entry.Value : "");
        // Pads the left column to 20 characters: "  --timeout MS" has 14 and gets 6 spaces. A
        // longer entry would keep its length and push its help text out of line. The "-- PROGRAM
        // ARGS..." line below is aligned to the same width by hand.
        if (left.size() < 20) left.resize(20, ' ');
        text += left + "  " + entry.Help + "\n";
    }
    text += "  -- PROGRAM ARGS...  with --host: start PROGRAM with the window's id in TRADESHELL_HOST_WINDOW\n";
    return text;
}

// The combinations each mode takes.
bool CheckCombination(const TSendOptions& o, const std::vector<std::string>& positional, bool programGiven,
                      std::string& error)
{
    using TMode = TSendOptions::TMode;
    if (programGiven && o.Mode != TMode::Host) return Fail(error, "\"-- PROGRAM\" is taken only with --host");
    if (o.Mode == TMode::List) {
        // TimeoutMs is an optional, so this asks whether --timeout was given, not whether it is
        // zero.
        if (!positional.empty() || o.Peer || o.Stay || o.TimeoutMs)
            return Fail(error, "--list takes no HANDLE, TEXT, --peer, --stay or --timeout");
        return true;
    }
    if (o.Mode == TMode::Host) {
        if (!positional.empty() || o.Peer || o.Stay || o.TimeoutMs)
            return Fail(error, "--host takes no HANDLE, TEXT, --peer, --stay or --timeout; the program comes after --");
        return true;
    }
    // From here on the mode is Send, and the number of positional arguments decides. None passes
    // only with --stay and without --peer, one only with --peer, whose announcement is then all
    // that is sent, and two pass with or without either switch.
    if (positional.size() > 2) return Fail(error, "too many arguments: put TEXT in quotes");
    if (positional.empty() && o.Peer) return Fail(error, "--peer needs the HANDLE to announce itself to");
    if (positional.empty() && !o.Stay) return Fail(error, "HANDLE and TEXT are missing");
    if (positional.size() == 1 && !o.Peer) return Fail(error, "TEXT is missing");
    return true;
}

} // namespace

const std::string& SendUsage()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::string usage = BuildUsage();
    return usage;
}

// Writes handle only on success; after false it still holds what the caller put there. "0x1A"
// gives 26, and "010" gives 10, since a leading zero does not mean octal.
bool ParseWindowHandle(const std::string& text, intptr_t& handle)
{
    // Something must follow the prefix. A bare "0x" is read as decimal instead, where the
    // conversion stops at the x and the text is refused.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* digits = text.c_str() + (hex ? 2 : 0);
    const unsigned char first = static_cast<unsigned char>(*digits);
    if (!(hex ? std::isxdigit(first) : std::isdigit(first))) return false; // no sign, no space
    char* end = nullptr;
    errno = 0;
    const long long parsed = std::strtoll(digits, &end, hex ? 16 : 10);
    // errno reports a number too large for long long; the comparison with the maximum matters
    // where intptr_t is narrower than that.
    if (errno != 0 || end == digits || *end != '\0' || parsed <= 0 ||
        parsed > std::numeric_limits<intptr_t>::max())
        return false;
    handle = intptr_t(parsed);
    return true;
}

bool ParseSendOptions(int argc, char** argv, TSendOptions& options, std::string& error)
{
    std::vector<std::string> positional;
    bool programGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--") {
            programGiven = true;
            // Everything after "--" belongs to the program as it stands, even words that look like
            // options of this one.
            options.Program.assign(argv + i + 1, argv + argc);
            if (options.Program.empty()) return Fail(error, "\"--\" must be followed by a PROGRAM");
            break;
        }
        if (arg == "-h") arg = "--help";
        // A lone "-" and an empty word count as positional. A longer word that begins with a dash
        // is looked up as an option, so "-5" is reported as unknown and never reaches the handle
        // check.
        if (arg.size() < 2 || arg[0] != '-') {
            positional.push_back(arg);
            continue;
        }
        std::string value;
        // Only the first equals sign splits: "--display=:1" becomes "--display" and ":1", and a
        // value may contain further ones. Cutting arg down to the name lets the lookup and the
        // error messages below use it alone.
        const size_t equals = arg.find('=');
        const bool inlineValue = equals != std::string::npos;
        if (inlineValue) {
            value = arg.substr(equals + 1);
            arg.resize(equals);
        }
        const TOptionEntry* entry = FindOption(arg);
        if (!entry) {
            error = "unknown option " + arg;
            return false;
        }
        if (entry->Value && !inlineValue) {
            if (i + 1 >= argc) {
                error = arg + " needs " + entry->Value;
                return false;
            }
            // The next word is taken as the value whatever it looks like, a leading dash included;
            // ++i keeps the loop from reading it again.
            value = argv[++i];
        } else if (!entry->Value && inlineValue) {
            error = arg + " takes no value";
            return false;
        }
        if (!entry->Apply(options, value, error)) {
            error = arg + ": " + error;
            return false;
        }
    }
    // Leaves before the combination check, so --help works without a HANDLE. An error found in the
    // loop before this point is still reported first.
    if (options.Help) return true;
    if (!CheckCombination(options, positional, programGiven, error)) return false;
    // Only the Send mode gets here with positional arguments; the other modes had them refused
    // above. Without any, Target stays 0.
    if (!positional.empty() && !ParseWindowHandle(positional[0], options.Target)) {
        error = "HANDLE \"" + positional[0] + "\" is not a window handle (a number above 0, decimal or 0x hexadecimal)";
        return false;
    }
    if (positional.size() == 2) {
        if (!IsValidUtf8(positional[1])) return Fail(error, "TEXT is not UTF-8; nothing was sent");
        // Kept as UTF-8; the session converts it just before sending.
        options.Text = positional[1];
    }
    return true;
}

} // namespace tradeshell
