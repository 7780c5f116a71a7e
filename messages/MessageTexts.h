// The message table: the five messages the shell shows on start-up and link failures. Each has a
// built-in default in the colour markup and may be replaced by the installation's language file
// "Lang/WordList.ini", section "WordList". "%s" marks the one argument the caller formats in.
//
// The table is loaded once during process initialisation, before any other thread exists; after
// that it is only read, from any thread, without a lock.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tradeshell {

// In table order; the names are the keys of the language file.
enum class TMessageTextKey {
    S_System_Init_Error, // argument: the failure's message
    S_LoadData_Error,    // argument: the failure's message
    S_Disconnect,        // argument: the link's name
    S_RecvData_TimeOut,  // argument: the link's name
    S_Close_Connect,     // argument: the link's name
};

inline constexpr size_t kMessageTextCount = 5;

// The current text of an entry.
const std::string& MessageText(TMessageTextKey key);
// The key's name as the language file spells it, e.g. "S_Disconnect".
std::string_view MessageTextKeyName(TMessageTextKey key);
// The built-in text of an entry.
std::string_view DefaultMessageText(TMessageTextKey key);

// Sets every entry to its default, then reads programDir + "Lang/WordList.ini" (programDir ends
// with "/"): a key that is present replaces its entry, even with an empty value; an absent key, or
// a missing or unreadable file, leaves the default.
void LoadMessageTexts(const std::string& programDir);

// Every entry as (key name, current text), in table order.
std::vector<std::pair<std::string, std::string>> AllMessageTexts();

// The text with its first "%s" replaced by the argument; every other character, "%" included,
// stays as it is. Texts from a language file are never handed to printf-style formatting, so a
// "%n" or a second "%s" in them is shown, not executed.
std::string FormatMessageText(const std::string& text, std::string_view argument);

} // namespace tradeshell
