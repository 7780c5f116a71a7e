// The command line of tradeshell-send. Every option is declared once, in the table of
// SendOptions.cpp, which both the parser and the usage text are made from.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tradeshell {

// Exit statuses of the sending modes.
inline constexpr int kSendAnswered = 0;
inline constexpr int kSendFailed = 1;
inline constexpr int kSendUsage = 2;

struct TSendOptions {
    enum class TMode { Send, List, Host };
    TMode Mode = TMode::Send;
    intptr_t Target = 0;             // the shell's handle; 0 when none was given
    std::optional<std::string> Text; // UTF-8, as given
    bool Peer = false;
    bool Stay = false;
    std::optional<std::string> Display; // overrides $DISPLAY
    std::optional<int> TimeoutMs;       // unset: the library's send deadline
    std::vector<std::string> Program;   // --host -- PROGRAM ARGS...
    bool Help = false;
};

const std::string& SendUsage();

// Reads argv[1..]; false with the reason in error (one line) for a usage error. --help sets Help
// and skips every other check.
bool ParseSendOptions(int argc, char** argv, TSendOptions& options, std::string& error);

// A window handle in decimal or, with "0x", hexadecimal; above 0.
bool ParseWindowHandle(const std::string& text, intptr_t& handle);

} // namespace tradeshell
