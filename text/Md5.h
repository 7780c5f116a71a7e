// The MD5 digest (RFC 1321) as the shell writes it: 32 uppercase hexadecimal digits. The lock
// screen compares the password's digest with the one the login module stored. One implementation,
// nettle's, for core and GUI alike.
#pragma once

#include <string>
#include <string_view>

namespace tradeshell {

std::string Md5UpperHex(std::string_view bytes);

} // namespace tradeshell
