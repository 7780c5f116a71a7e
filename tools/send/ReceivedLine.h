// How a text that came in over the channel is printed: one line, the local time to the
// millisecond, the sender's handle, the text decoded from GBK. Control characters (C0, DEL and C1)
// are written as \xNN, so that a text keeps to its line and a peer cannot drive the terminal.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace tradeshell {

// "HH:MM:SS.mmm from SENDER: TEXT"
std::string ReceivedLine(std::chrono::system_clock::time_point when, intptr_t sender, std::string_view gbkText);

} // namespace tradeshell
