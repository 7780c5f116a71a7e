// The body of a packet given on the command line.
#pragma once

#include <string>

namespace tradeshell {

// HEX (an even number of hexadecimal digits; nothing for an empty body), @FILE (the file's bytes)
// or size=N (N bytes 'A' to 'Z', repeating). At most kProbeMaxBody bytes. False with the reason in
// error.
bool ParseProbeBody(const std::string& text, std::string& bytes, std::string& error);

} // namespace tradeshell
